#!/usr/bin/env python3
"""The Markdown check against the faults it is there for: each row is a piece of Markdown, the
code spans a CommonMark renderer shows for it, and the problem the check must report (or none).
The renderings follow CommonMark's rules for code spans and backslash escapes, and
GitHub's pipe-table rule."""
import sys

from check_markdown import problems_of_block
from markdown_inline import TextBlock, blocks, code_spans

CASES = [
    # (markdown, code spans shown, problem reported or None)
    # The key language's escapes, as the manual once had them and as they must be written.
    ("a regular expression: `[0-9]`+`.", ["[0-9]"], "opens no code span"),
    ("a regular expression: `` [0-9]`+ ``.", ["[0-9]`+"], None),
    ("(`2`+`1` joins group 2 and group 1)", ["2", "1"], "joined by '+'"),
    ("(`` 2`+1 `` joins group 2 and group 1)", ["2`+1"], None),
    ("`--key=1:replace`,`x` and more", ["--key=1:replace", "x"], "joined by ','"),
    ("``--key=5:match,^00([0-9]`+)[ ],1``", ["--key=5:match,^00([0-9]`+)[ ],1"], None),
    ("```` ``` ````", ["```"], None),
    ("`` ` ``", ["`"], None),
    # A span that closes early leaves a backquote that escapes nothing.
    ("``a`b``", ["a`b"], "escapes nothing"),
    ("`` [0-9]` ``", ["[0-9]`"], "escapes nothing"),
    # A backquote between blanks, or a fence, is shown as itself.
    ("``` `` 2`+1 `` ```", ["`` 2`+1 ``"], None),
    ("any of `` ; & | ` \\ ! ``", ["; & | ` \\ !"], None),
    # Spans side by side with words or blanks between them are separate on purpose.
    ("`line_no1`/`line_no2`, `--key1`, `--key2`", ["line_no1", "line_no2", "--key1", "--key2"],
     None),
    # Line ends inside a span are blanks; blanks at both ends lose one each.
    ("with `--key=fname=id\n--difa_info1=fnames=last_name` a block", [
        "--key=fname=id --difa_info1=fnames=last_name"], None),
    ("`  two  `", [" two "], None),
    # Inside a span, backslashes, stars, underscores and "<" are literal.
    (r"`--fs='\t'` and `debug_*.txt` and `$<pid>input1tmp.1$`",
     [r"--fs='\t'", "debug_*.txt", "$<pid>input1tmp.1$"], None),
    # Outside one, a backslash before punctuation vanishes and a tag is hidden.
    (r'accepts "\" and "/" in names', [], "backslash before '\"'"),
    (r"accepts `\` and `/` in names", ["\\", "/"], None),
    ("morvane <file1> <file2>", [], "read as HTML"),
    ("`morvane <file1> <file2>`", ["morvane <file1> <file2>"], None),
    ("<!-- figures:begin -->", [], None),
    # An escaped backtick opens nothing and is meant.
    (r"a \` alone", [], "backslash before '`'"),
    # Option values outside code.
    ("use --fs=\\t here", [], "outside a code span"),
    ("use --header=1 here", [], None),
]

TABLE_CASES = [
    # (table row, code spans of its cells, problem reported or None)
    ('| `--fs="[;|]"` | semicolon or bar |', [], "cuts a table cell"),
    (r'| `--fs="[;\|]"` | semicolon or bar |', ['--fs="[;|]"'], None),
    ("| `--fs=';'` | semicolon |", ["--fs=';'"], None),
]


def main():
    failed = 0
    for markdown, spans, problem in CASES + TABLE_CASES:
        shown = code_spans(markdown)
        found = [p for block in blocks(markdown) if isinstance(block, TextBlock)
                 for p in problems_of_block(block)]
        if shown != spans:
            print(f"FAIL: {markdown!r}\n  renders the spans {shown!r}, expected {spans!r}")
            failed += 1
        if problem is None and found:
            print(f"FAIL: {markdown!r}\n  reported {found!r}, expected nothing")
            failed += 1
        if problem is not None and not any(problem in p for p in found):
            print(f"FAIL: {markdown!r}\n  reported {found!r}, expected {problem!r}")
            failed += 1
    if failed == 0:
        print("OK")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
