#!/usr/bin/env python3
"""Checks that every value a Markdown document shows renders as the characters to type, in any
CommonMark viewer and in the PDF: reads the inline code the way CommonMark does
(markdown_inline.py) and reports

- a backtick string that opens no code span: a span cut by a backquote inside it;
- two code spans joined by nothing or by "+", ":" or ",": one value cut by the backquote escape
  of the key language (`2`+`1` shows "2+1"); a span that holds a backquote needs a longer fence
  (`` 2`+1 ``);
- a single backquote inside a code span, after a character other than a blank, that escapes
  nothing (the key language's backquote stands before "+", ":" or ","), which a cut span leaves
  behind;
- a table cell that a bar inside a code span cuts in two (write "\\|" there, or move the value
  out of the table);
- raw HTML ("<name>" outside code), which a viewer hides, and a backslash before punctuation
  outside code, which a viewer drops;
- an option with characters other than letters, digits and "_=,.:/-" outside a code span,
  where emphasis, escapes or HTML may eat them.

    check_markdown.py <file.md>...
Exits 1 and names file, line and problem when there is one.
"""
import re
import sys

from markdown_inline import Fence, blocks, inline

KEY_ESCAPED = "+:,"
_PROSE_OPTION = re.compile(r"(?<![\w`-])--?[A-Za-z][\w-]*=[^\s]*")


def problems_of_block(block):
    pieces = inline(block.text)
    found = []
    for index, (kind, text) in enumerate(pieces):
        if kind == "stray":
            cause = ("a bar inside a code span cuts a table cell (write \\| or move the value "
                     "out of the table), or " if block.kind == "cell" else "")
            found.append(f"a backtick string {text!r} opens no code span: {cause}a span cut by "
                         "a backquote inside it? (a span holding a backquote needs a longer "
                         "fence)")
        elif kind == "code":
            following = pieces[index + 1:index + 3]
            joined = None
            if following and following[0][0] == "code":
                joined = ""
            elif (len(following) == 2 and following[1][0] == "code" and following[0][0] == "text"
                  and following[0][1] in KEY_ESCAPED):
                joined = following[0][1]
            if joined is not None:
                found.append(f"code spans {text!r} and {following[-1][1]!r} joined by "
                             f"{joined!r}: one value cut by an inner backquote?")
            if text.strip("`"):
                for match in re.finditer("`+", text):
                    before = text[match.start() - 1:match.start()]
                    after = text[match.end():match.end() + 1]
                    # A backquote between blanks, or a run of them (a fence shown), is shown
                    # as itself.
                    if (len(match.group(0)) == 1 and before.strip()
                            and (not after or after not in KEY_ESCAPED)):
                        found.append(f"code span {text!r}: a backquote that escapes nothing "
                                     "(a span cut short?)")
                        break
        elif kind == "html" and not text.startswith("<!--"):
            found.append(f"{text!r} is read as HTML and not shown: put it in a code span")
        elif kind == "escape":
            found.append(f"a backslash before {text!r} outside code is dropped by the renderer: "
                         "put the text in a code span")
        elif kind == "text":
            for match in _PROSE_OPTION.finditer(text):
                if re.search(r"[^\w=,.:/-]", match.group(0).rstrip(".,;:)")):
                    found.append(f"option {match.group(0)!r} outside a code span")
    return found


def check(path):
    markdown = open(path, encoding="utf-8").read()
    problems = []
    for block in blocks(markdown):
        if isinstance(block, Fence):
            continue
        for problem in problems_of_block(block):
            problems.append(f"{path}:{block.line}: {problem}")
    return problems


def main():
    problems = [problem for path in sys.argv[1:] for problem in check(path)]
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"OK: {len(sys.argv) - 1} file(s), every code span renders as written")
    return 0


if __name__ == "__main__":
    sys.exit(main())
