#!/usr/bin/python3
"""Turns the user manual (CommonMark with GitHub's tables) into morvane_readme.pdf.

  manual_pdf.py <manual.md> <manual.css> <out.pdf> [<out.html>]

markdown-it-py reads the Markdown, WeasyPrint lays the pages out with manual.css (both Debian
packages). This script adds what a printed manual needs and Markdown has no words for:

- every heading gets the anchor GitHub gives it, so links such as [Keys](#keys) work in the
  PDF as they do on the web; a link to an anchor that no heading has stops the build;
- a table of contents after the introduction, whose page numbers WeasyPrint fills in; every
  heading is a PDF bookmark (WeasyPrint's outline);
- a code line too long for the page is broken between two tokens, never inside one: a command
  line ends in " \\" (the shell's own continuation, so a copied command still runs), any other
  line in a grey arrow; the rest is indented. A block that cannot be broken so (tab-separated
  data, a token longer than a line) is set in smaller type instead;
- a word with a hyphen or a slash in running text ("--header2", "field-by-field") is never
  broken at the end of a line, so the PDF's text finds it whole;
- tables of many columns get smaller type (class "wide").
"""
import html
import logging
import os
import re
import sys

from markdown_it import MarkdownIt
from markdown_it.renderer import RendererHTML

# Columns of monospace text that fit the width of a code block: the text width of an A4 page
# with manual.css's margins (174 mm) less the block's padding, over the advance of DejaVu Sans
# Mono at the code size (0.602 em of 8 pt). The PDF test finds any text beyond the margins.
CODE_COLUMNS = 98
CODE_POINTS = 8.0
# Tables with at least this many columns get smaller type.
WIDE_TABLE_COLUMNS = 7
TAB_SIZE = 8


def github_slug(text):
    """The anchor GitHub gives a heading: lower case, punctuation but "-" and "_" dropped,
    blanks turned into hyphens."""
    slug = re.sub(r"[^\w\- ]", "", text.strip().lower())
    return slug.replace(" ", "-")


def plain_text(inline_token):
    parts = []
    for child in inline_token.children or []:
        if child.type in ("text", "code_inline"):
            parts.append(child.content)
        elif child.type in ("softbreak", "hardbreak"):
            parts.append(" ")
        elif child.type == "image":
            parts.append(child.content)
    return "".join(parts)


# A run of non-blank characters holding a hyphen, a slash, a backslash, a semicolon or a
# percent sign, where a line may otherwise break.
UNBREAKABLE = re.compile(r"\S*[-/\\;%\u2010]\S*")


def escape_unbroken(text):
    out = []
    last = 0
    for match in UNBREAKABLE.finditer(text):
        out.append(html.escape(text[last:match.start()], quote=False))
        out.append('<span class="nobr">' + html.escape(match.group(), quote=False) + "</span>")
        last = match.end()
    out.append(html.escape(text[last:], quote=False))
    return "".join(out)


def blanks_outside_quotes(line):
    """Positions of the blanks of a line that are not inside '...' or "..." (a break there
    would change a quoted word)."""
    positions = []
    quote = None
    escaped = False
    for i, c in enumerate(line):
        if escaped:
            escaped = False
        elif c == "\\" and quote != "'":
            escaped = True
        elif quote:
            if c == quote:
                quote = None
        elif c in "'\"":
            quote = c
        elif c == " ":
            positions.append(i)
    return positions


# A continued piece stands this much further in than its line.
CONTINUATION_INDENT = "    "


def break_line(line, columns):
    """The pieces of a line broken at blanks so that each piece with its mark (2 columns)
    fits; None when a piece cannot be made to fit."""
    pieces = []
    rest = line
    first = True
    indent = line[:len(line) - len(line.lstrip(" "))] + CONTINUATION_INDENT
    while True:
        prefix = "" if first else indent
        if len(prefix + rest) <= columns:
            pieces.append(prefix + rest)
            return pieces
        room = columns - len(prefix) - 2
        cut = None
        for position in blanks_outside_quotes(rest):
            if position > room:
                break
            if rest[:position].strip():
                cut = position
        if cut is None:
            return None
        pieces.append(prefix + rest[:cut])
        rest = rest[cut:].lstrip(" ")
        first = False


def render_code(content, info):
    lines = content.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    rendered = []
    longest = 0
    for line in lines:
        # Tabs are set as blanks to the next tab stop: WeasyPrint (57) would map a tab and the
        # character after it to that character's glyph, and the PDF's text would then hold a
        # tab before every later use of the glyph ("--tab\tcon=1"). A line with tabs (data
        # separated by tabs) is not broken: its block is set smaller instead.
        has_tab = "\t" in line
        line = line.expandtabs(TAB_SIZE)
        width = len(line)
        pieces = None
        if width > CODE_COLUMNS and not has_tab:
            pieces = break_line(line, CODE_COLUMNS)
        if pieces is None:
            longest = max(longest, width)
            rendered.append(html.escape(line, quote=False))
            continue
        command = line.startswith("$ ")
        mark = (' <span class="wrap-mark">\\</span>' if command
                else ' <span class="wrap-mark">\u21a9</span>')
        for i, piece in enumerate(pieces):
            text = html.escape(piece, quote=False)
            rendered.append(text + (mark if i + 1 < len(pieces) else ""))
    style = ""
    if longest > CODE_COLUMNS:
        style = ' style="font-size: %.2fpt"' % (CODE_POINTS * CODE_COLUMNS / longest)
    language = info.split()[0] if info.strip() else ""
    css_class = ' class="language-%s"' % html.escape(language) if language else ""
    return "<pre%s><code%s>%s\n</code></pre>\n" % (style, css_class, "\n".join(rendered))


# Punctuation right after a code span ("`a.txt`, `b.txt`") goes with it into one unbreakable
# span: no line begins with the comma, and WeasyPrint (57) takes a text of only punctuation and
# a blank between two inline boxes for one unbreakable word when it sizes table columns.
TRAILING_PUNCTUATION = re.compile(r"[^\s\w`]+")


def punctuation_after_code(tokens, idx):
    following = tokens[idx + 1] if idx + 1 < len(tokens) else None
    if following is None or following.type != "text":
        return ""
    match = TRAILING_PUNCTUATION.match(following.content)
    return match.group() if match else ""


class ManualRenderer(RendererHTML):
    def text(self, tokens, idx, options, env):
        content = tokens[idx].content
        if idx > 0 and tokens[idx - 1].type == "code_inline":
            content = content[len(punctuation_after_code(tokens, idx - 1)):]
        return escape_unbroken(content)

    def code_inline(self, tokens, idx, options, env):
        code = "<code>" + escape_unbroken(tokens[idx].content) + "</code>"
        punctuation = punctuation_after_code(tokens, idx)
        if punctuation:
            return ('<span class="nobr">' + code + html.escape(punctuation, quote=False) +
                    "</span>")
        return code

    def fence(self, tokens, idx, options, env):
        return render_code(tokens[idx].content, tokens[idx].info or "")

    def code_block(self, tokens, idx, options, env):
        return render_code(tokens[idx].content, "")

    def paragraph_open(self, tokens, idx, options, env):
        if tokens[idx].hidden:
            return ""
        after = idx + 1
        while after < len(tokens) and tokens[after].type != "paragraph_close":
            after += 1
        if after + 1 < len(tokens) and tokens[after + 1].type in ("fence", "code_block", "table_open"):
            return '<p class="lead-in">'
        return "<p>"

    def table_open(self, tokens, idx, options, env):
        columns = 0
        for token in tokens[idx:]:
            if token.type == "th_open":
                columns += 1
            elif token.type == "tr_close":
                break
        if columns >= WIDE_TABLE_COLUMNS:
            return '<table class="wide">\n'
        return "<table>\n"


class ManualError(Exception):
    pass


def markdown_parser():
    """CommonMark with GitHub's tables and strikethrough."""
    return MarkdownIt("commonmark", renderer_cls=ManualRenderer).enable(["table", "strikethrough"])


def heading_anchors(tokens):
    """Every heading as (level, text, anchor, token index), with the anchor GitHub gives it; a
    repeated one is numbered (-1, -2, ...)."""
    headings = []
    seen = {}
    for i, token in enumerate(tokens):
        if token.type != "heading_open":
            continue
        text = plain_text(tokens[i + 1])
        slug = github_slug(text)
        if slug in seen:
            seen[slug] += 1
            slug = "%s-%d" % (slug, seen[slug])
        else:
            seen[slug] = 0
        headings.append((int(token.tag[1]), text, slug, i))
    return headings


# The table of contents' own anchor, one no heading of the manual gets.
CONTENTS_ANCHOR = "toc"


def manual_html(source):
    """The manual as one HTML document for manual.css: the title and introduction, the table
    of contents, then the chapters."""
    md = markdown_parser()
    tokens = md.parse(source)
    headings = heading_anchors(tokens)
    if not headings or headings[0][0] != 1:
        raise ManualError("the manual does not begin with a title (# ...)")
    for level, text, slug, i in headings:
        tokens[i].attrSet("id", slug)
    tokens[headings[0][3]].attrSet("class", "title")

    anchors = {slug for _, _, slug, _ in headings} | {CONTENTS_ANCHOR}
    missing = []
    for token in tokens:
        for child in token.children or []:
            href = child.attrGet("href") if child.type == "link_open" else None
            if href and href.startswith("#") and href[1:] not in anchors:
                missing.append(href)
    if missing:
        raise ManualError("no heading for the links %s" % " ".join(missing))

    # The table of contents: chapters and sections, after the introduction (before the second
    # top-level heading).
    toc = ['<nav class="toc">', '<h1 id="%s">Contents</h1>' % CONTENTS_ANCHOR, "<ul>"]
    for level, _, slug, i in headings[1:]:
        if level <= 2:
            label = md.renderer.renderInline(tokens[i + 1].children, md.options, {})
            toc.append('<li class="toc-%d"><a href="#%s">%s</a></li>' % (level, slug, label))
    toc = "\n".join(toc + ["</ul>", "</nav>", ""])

    env = {}
    second = next((i for level, _, _, i in headings[1:] if level == 1), len(tokens))
    body = (md.renderer.render(tokens[:second], md.options, env) + toc +
            md.renderer.render(tokens[second:], md.options, env))
    title = headings[0][1]
    return ('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
            "<title>%s</title>\n</head>\n<body>\n%s</body>\n</html>\n"
            % (html.escape(title), body))


def main(argv):
    if len(argv) not in (4, 5):
        sys.stderr.write("usage: manual_pdf.py <manual.md> <manual.css> <out.pdf> [<out.html>]\n")
        return 2
    manual, stylesheet, pdf = argv[1:4]
    with open(manual, encoding="utf-8") as f:
        source = f.read()
    try:
        document = manual_html(source)
    except ManualError as error:
        sys.stderr.write("manual_pdf: error: %s: %s\n" % (manual, error))
        return 2
    if len(argv) == 5:
        with open(argv[4], "w", encoding="utf-8") as f:
            f.write(document)

    # WeasyPrint is loaded only here: the PDF's test reads the Markdown with this file too.
    import weasyprint

    # Any problem WeasyPrint reports (an image not found, a link without target, CSS it does
    # not know) fails the build.
    problems = []

    class Collect(logging.Handler):
        def emit(self, record):
            problems.append(record.getMessage())

    logger = logging.getLogger("weasyprint")
    logger.addHandler(Collect(level=logging.WARNING))
    logger.setLevel(logging.WARNING)
    logger.propagate = False

    # Images are found beside the manual. The PDF takes its name only when it is complete.
    base = os.path.dirname(os.path.abspath(manual)) + os.sep
    partial = pdf + ".partial"
    weasyprint.HTML(string=document, base_url=base).write_pdf(
        partial, stylesheets=[weasyprint.CSS(filename=stylesheet)])
    if problems:
        for problem in problems:
            sys.stderr.write("manual_pdf: error: %s\n" % problem)
        os.remove(partial)
        return 2
    os.replace(partial, pdf)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
