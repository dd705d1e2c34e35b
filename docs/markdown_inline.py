"""How a CommonMark renderer (with GitHub's pipe tables) reads a Markdown file, as far as the
manual's checks need it: the fenced code blocks with their info strings, and the inline text of
every other block cut into plain text, code spans and raw HTML. The rules are CommonMark's:

- a code span opens at a backtick string and closes at the next backtick string of exactly the
  same length; when there is none, the opening string is literal text. Line ends inside a span
  are blanks, and one blank is stripped from each end when both ends have one (and the span is
  not only blanks). Backslashes inside a span are literal;
- outside a span, a backslash before ASCII punctuation is an escape: the backslash disappears and
  the character is literal (an escaped backtick opens no span);
- "<" begins raw HTML (a tag, a comment) or an autolink when what follows has that form, leftmost
  first, as tight as a code span;
- a table row is cut into cells at every "|" that is not escaped, inside code spans too, before
  the cells are read; "\\|" is then a "|", also inside a code span.
"""
import re

PUNCTUATION = set("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~")

_TAG = re.compile(
    r"<(?:[A-Za-z][A-Za-z0-9-]*"
    r"(?:\s+[A-Za-z_:][A-Za-z0-9_.:-]*(?:\s*=\s*(?:[^\s\"'=<>`]+|'[^']*'|\"[^\"]*\"))?)*"
    r"\s*/?>"
    r"|/[A-Za-z][A-Za-z0-9-]*\s*>"
    r"|!--(?:(?!--).|\n)*?-->)", re.S)
_AUTOLINK = re.compile(r"<[A-Za-z][A-Za-z0-9+.-]{1,31}:[^\s<>]*>")
_FENCE = re.compile(r"^( {0,3})(`{3,}|~{3,})(.*)$")
_LIST_ITEM = re.compile(r"^ {0,3}(?:[-*+]|\d{1,9}[.)])(?: |$)")


class Fence:
    """A fenced code block: its info string, its lines, and the line number of its opening fence."""

    def __init__(self, info, lines, line):
        self.info, self.lines, self.line = info, lines, line

    @property
    def language(self):
        return self.info.split()[0] if self.info.split() else ""

    @property
    def text(self):
        return "".join(line + "\n" for line in self.lines)


class TextBlock:
    """A paragraph, list item, heading or table cell: its raw inline text and first line number."""

    def __init__(self, text, line, kind):
        self.text, self.line, self.kind = text, line, kind


def blocks(markdown):
    """The fenced code blocks and the inline text blocks of a document, in order."""
    lines = markdown.split("\n")
    result, paragraph, start = [], [], 0

    def end_paragraph():
        if paragraph:
            result.append(TextBlock("\n".join(paragraph), start, "paragraph"))
            paragraph.clear()

    number = 0
    while number < len(lines):
        line = lines[number]
        fence = _FENCE.match(line)
        if fence and not (fence.group(2)[0] == "`" and "`" in fence.group(3)):
            end_paragraph()
            marker, indent = fence.group(2), len(fence.group(1))
            body, opening = [], number + 1
            number += 1
            while number < len(lines):
                closing = re.match(r"^ {0,3}(" + re.escape(marker[0]) + "{%d,})\\s*$" % len(marker),
                                   lines[number])
                if closing:
                    break
                body.append(re.sub("^ {0,%d}" % indent, "", lines[number]))
                number += 1
            result.append(Fence(fence.group(3).strip(), body, opening))
            number += 1
            continue
        stripped = line.strip()
        if not stripped:
            end_paragraph()
        elif stripped.startswith("|"):
            end_paragraph()
            if not re.fullmatch(r"\|?(\s*:?-+:?\s*\|)+\s*:?-*:?\s*\|?", stripped):
                for cell in table_cells(stripped):
                    result.append(TextBlock(cell, number + 1, "cell"))
        elif re.match(r"^ {0,3}#{1,6}(?: |$)", line):
            end_paragraph()
            result.append(TextBlock(re.sub(r"^ {0,3}#{1,6}\s*|\s+#*\s*$", "", line), number + 1,
                                    "heading"))
        else:
            if _LIST_ITEM.match(line):
                end_paragraph()
                line = _LIST_ITEM.sub("", line, count=1)
            if not paragraph:
                start = number + 1
            paragraph.append(line.strip())
        number += 1
    end_paragraph()
    return result


def table_cells(row):
    """The cells of a pipe-table row, cut at unescaped bars, "\\|" turned into "|"."""
    row = row.strip()
    if row.startswith("|"):
        row = row[1:]
    if row.endswith("|") and not row.endswith("\\|"):
        row = row[:-1]
    cells = re.split(r"(?<!\\)\|", row)
    return [cell.replace("\\|", "|").strip() for cell in cells]


def inline(text):
    """The pieces of an inline text as a renderer reads them: ("text", s), ("code", s) and
    ("html", s); in text pieces an escaped character stands as itself. ("stray", s) is a backtick
    string that opened no code span and shows as literal backticks; ("escape", c) a backslash
    escape, shown as c alone."""
    pieces, plain, position = [], [], 0

    def flush():
        if plain:
            pieces.append(("text", "".join(plain)))
            plain.clear()

    while position < len(text):
        char = text[position]
        if char == "\\" and position + 1 < len(text) and text[position + 1] in PUNCTUATION:
            flush()
            pieces.append(("escape", text[position + 1]))
            position += 2
        elif char == "`":
            run = re.match(r"`+", text[position:]).group(0)
            search = position + len(run)
            closing = None
            for candidate in re.finditer(r"`+", text[search:]):
                if len(candidate.group(0)) == len(run):
                    closing = search + candidate.start()
                    break
            flush()
            if closing is None:
                pieces.append(("stray", run))
                position = search
            else:
                content = text[search:closing].replace("\n", " ")
                if len(content) >= 2 and content[0] == " " and content[-1] == " " and content.strip(" "):
                    content = content[1:-1]
                pieces.append(("code", content))
                position = closing + len(run)
        elif char == "<":
            found = _TAG.match(text, position) or _AUTOLINK.match(text, position)
            if found:
                flush()
                pieces.append(("html", found.group(0)))
                position = found.end()
            else:
                plain.append(char)
                position += 1
        else:
            plain.append(char)
            position += 1
    flush()
    return pieces


def rendered(pieces):
    """The text a reader sees, code spans included, without marks."""
    return "".join(s for kind, s in pieces if kind != "html")


def code_spans(markdown):
    """Every code span of a document's inline text, as a renderer shows it."""
    return [s for block in blocks(markdown) if isinstance(block, TextBlock)
            for kind, s in inline(block.text) if kind == "code"]
