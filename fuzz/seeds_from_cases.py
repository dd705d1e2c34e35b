#!/usr/bin/env python3
"""Writes seeds for the engine_run fuzz target from the end-to-end cases: the option arguments of
every case whose first two arguments are its file sections, then those files and a function file
"rules.txt" when the case has one. Usage: seeds_from_cases.py CASES_FOLDER OUT_FOLDER"""
import base64
import os
import re
import sys


def sections(text):
    current = None
    for line in text.split("\n"):
        if line.startswith("=== "):
            words = line[4:].split()
            current = {"kind": words[0], "words": words[1:], "lines": []}
            yield current
        elif current is not None:
            current["lines"].append(line)


def content(section):
    lines = section["lines"]
    if "base64" in section["words"]:
        return base64.b64decode("".join(lines)).decode("latin-1")
    while lines and lines[-1] == "":
        lines = lines[:-1]
    body = "".join(line + "\n" for line in lines)
    if "noeol" in section["words"]:
        body = body[:-1]
    if "escaped" in section["words"]:
        body = re.sub(r"\\(x[0-9a-fA-F]{2}|.)", lambda m: {"r": "\r", "n": "\n", "t": "\t", "\\": "\\"}.get(
            m.group(1), chr(int(m.group(1)[1:], 16)) if m.group(1).startswith("x") else m.group(0)), body)
    if "crlf" in section["words"]:
        body = body.replace("\n", "\r\n")
    return body


def main():
    cases, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for name in sorted(os.listdir(cases)):
        if not name.endswith(".case"):
            continue
        with open(os.path.join(cases, name), encoding="latin-1") as f:
            parts = list(sections(f.read()))
        args = next((p["lines"] for p in parts if p["kind"] == "args"), [])
        files = {p["words"][0]: content(p) for p in parts if p["kind"] == "file" and p["words"]}
        if len(args) < 2 or args[0] not in files or args[1] not in files:
            continue
        options = [a for a in args[2:] if a.startswith("-")]
        seed = "".join(o + "\n" for o in options)
        seed += "=== file\n" + files[args[0]] + "=== file\n" + files[args[1]]
        if "rules.txt" in files:
            seed += "=== file\n" + files["rules.txt"]
        if len(seed) <= 4096:
            with open(os.path.join(out, name[:-5]), "w", encoding="latin-1", newline="") as f:
                f.write(seed)


main()
