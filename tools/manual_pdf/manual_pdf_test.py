#!/usr/bin/python3
"""The converter's rules on Markdown the manual may hold tomorrow: GitHub's Markdown as GitHub
shows it, GitHub's anchors, and code lines broken only between tokens."""
import html
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import manual_pdf  # noqa: E402
from manual_pdf import CODE_COLUMNS, ManualError, break_line, manual_html  # noqa: E402


def body(markdown):
    return manual_html("# Title\n\nIntroduction.\n\n# Chapter\n\n" + markdown)


def code_lines(document):
    """The lines of the first code block, as a reader sees them (marks included)."""
    block = re.search(r"<pre[^>]*><code[^>]*>(.*?)</code></pre>", document, re.S).group(1)
    return [html.unescape(re.sub(r"<[^>]+>", "", line)) for line in block.split("\n")
            if line]


class MarkdownTest(unittest.TestCase):
    def test_github_markdown_renders_as_on_github(self):
        cases = [
            ("a code span with a backquote, fenced by two", "`` a`b ``", "<code>a`b</code>"),
            ("a pipe escaped in a table cell", "| a | b |\n|---|---|\n| `x \\| y` | z |",
             "<td><code>x | y</code></td>"),
            ("a backslash escape", "\\*not emphasis\\*", "*not emphasis*"),
            ("emphasis", "*em* and **strong**", "<em>em</em> and <strong>strong</strong>"),
            ("strikethrough", "~~gone~~", "<s>gone</s>"),
            ("an image", "![The window](images/w.png)", '<img src="images/w.png" alt="The window"'),
            ("a link", "[site](https://example.org)", '<a href="https://example.org">site</a>'),
            ("an ordered list", "1. one\n2. two", "<ol>\n<li>one</li>"),
            ("a fenced block with a language", "```sql\nSELECT 1;\n```",
             '<code class="language-sql">SELECT 1;'),
            ("an indented code block", "    indented code", "<pre><code>indented code"),
            ("raw HTML stays", "a<br>b", "a<br>b"),
        ]
        for name, markdown, expected in cases:
            with self.subTest(name):
                self.assertIn(expected, body(markdown))

    def test_words_with_hyphens_and_slashes_stay_whole(self):
        cases = [
            ("an option in text", "use --header2 here", '<span class="nobr">--header2</span>'),
            ("an option in a code span", "`--key=fname=city`",
             '<code><span class="nobr">--key=fname=city</span></code>'),
            ("a path", "see docs/images/x.png", '<span class="nobr">docs/images/x.png</span>'),
            ("punctuation after a code span goes with it", "`a.txt`, `b.txt`",
             '<span class="nobr"><code>a.txt</code>,</span> <code>b.txt</code>'),
        ]
        for name, markdown, expected in cases:
            with self.subTest(name):
                self.assertIn(expected, body(markdown))

    def test_tables_of_many_columns_get_smaller_type(self):
        row = "|" + "|".join(["c"] * manual_pdf.WIDE_TABLE_COLUMNS) + "|"
        rule = "|" + "|".join(["---"] * manual_pdf.WIDE_TABLE_COLUMNS) + "|"
        self.assertIn('<table class="wide">', body(row + "\n" + rule + "\n" + row))
        self.assertIn("<table>", body("| a | b |\n|---|---|\n| 1 | 2 |"))


class AnchorTest(unittest.TestCase):
    def test_headings_get_githubs_anchors(self):
        document = manual_html("\n\n".join([
            "# morvane user manual", "# Keys", "## Keys", "## Field separators: --fs, --fs1",
            "## The 5,000,000-key limit", "## `--difa` and its options", "## Ünïcode Straße",
            "### Deep heading",
        ]))
        for anchor in ["morvane-user-manual", "keys", "keys-1", "field-separators---fs---fs1",
                       "the-5000000-key-limit", "--difa-and-its-options", "ünïcode-straße",
                       "deep-heading"]:
            with self.subTest(anchor):
                self.assertIn('id="%s"' % anchor, document)

    def test_contents_follow_the_introduction_and_list_chapters_and_sections(self):
        document = manual_html("# T\n\nIntro.\n\n# One\n\n## Two\n\n### Three\n\n# Four\n")
        nav = re.search(r'<nav class="toc">.*?</nav>', document, re.S)
        self.assertIsNotNone(nav)
        self.assertLess(document.index("Intro."), nav.start())
        self.assertLess(nav.end(), document.index('<h1 id="one"'))
        self.assertEqual(re.findall(r'href="#([^"]+)"', nav.group()), ["one", "two", "four"])

    def test_a_link_to_no_heading_stops_the_build(self):
        with self.assertRaisesRegex(ManualError, "#nowhere"):
            manual_html("# T\n\nSee [there](#nowhere).\n")
        with self.assertRaises(ManualError):
            manual_html("No title here.\n")
        self.assertIn('href="#one"', manual_html("# T\n\nSee [One](#one).\n\n# One\n"))


class CodeLineTest(unittest.TestCase):
    def test_long_lines_break_between_tokens_with_a_mark(self):
        quoted = "'--condition2=fname=city:!=:Sofia with blanks inside'"
        cases = [
            ("a command", "$ morvane a.txt b.txt " + "--fs='\\t' " * 12 + quoted, " \\"),
            ("output", "Options: " + "--header=1 " * 12 + "--trim=1", " \u21a9"),
        ]
        for name, line, mark in cases:
            with self.subTest(name):
                lines = code_lines(body("```\n" + line + "\n```"))
                self.assertGreater(len(lines), 1)
                for piece in lines:
                    self.assertLessEqual(len(piece), CODE_COLUMNS)
                for piece in lines[:-1]:
                    self.assertTrue(piece.endswith(mark), piece)
                self.assertFalse(lines[-1].endswith(mark))
                rejoined = " ".join(piece[:-len(mark)].strip() if piece.endswith(mark)
                                    else piece.strip() for piece in lines)
                self.assertEqual(rejoined, " ".join(line.split()))

    def test_continued_pieces_stand_further_in_than_their_line(self):
        pieces = break_line("  SELECT " + "column, " * 12, 40)
        self.assertGreater(len(pieces), 1)
        for piece in pieces[1:]:
            self.assertTrue(piece.startswith("      ") and piece[6] != " ", piece)

    def test_no_break_inside_quotes(self):
        line = "$ run " + "'a b c d e f g h' " * 8
        pieces = break_line(line, 40)
        self.assertIsNotNone(pieces)
        for piece in pieces:
            self.assertEqual(piece.count("'") % 2, 0, piece)

    def test_a_line_that_cannot_be_broken_is_set_smaller(self):
        cases = [
            ("one token longer than a line", "x" * (CODE_COLUMNS + 20)),
            ("data separated by tabs", "\t".join(["column"] * 16)),
        ]
        for name, line in cases:
            with self.subTest(name):
                document = body("```\n" + line + "\n```")
                size = re.search(r'<pre style="font-size: ([0-9.]+)pt">', document)
                self.assertIsNotNone(size)
                self.assertLess(float(size.group(1)), manual_pdf.CODE_POINTS)
                self.assertEqual(len(code_lines(document)), 1)
                self.assertNotIn("\t", document)

    def test_short_lines_stay_as_they_are(self):
        line = "$ morvane names1.txt names2.txt --fs='\\t' --header=1"
        self.assertEqual(code_lines(body("```\n" + line + "\n```")), [line])
        self.assertIn("<pre><code>", body("```\n" + line + "\n```"))


if __name__ == "__main__":
    unittest.main()
