#!/usr/bin/env python3
"""Runs every command of the manual that is shown with its output (a code block beginning
"$ morvane", with the block of result files that may follow it) in a scratch folder holding examples/ and docs/data/, and checks that what the
manual shows is what the Engine prints and writes: the lines before the first "--- name" are
standard output, the lines after "--- name" are the content of that result file, and "..."
stands for lines left out. Exits 1 and names the block when they differ.

    check_examples.py <morvane> <manual.md> <source folder> [fewest examples expected, 10]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def segments(lines):
    """The runs of lines between "..." marks, without trailing empty lines."""
    runs = [[]]
    for line in lines:
        if line == "...":
            runs.append([])
        else:
            runs[-1].append(line)
    for run in runs:
        while run and run[-1] == "":
            run.pop()
    return ["\n".join(run) for run in runs if run]


def shown_in_order(expected_lines, actual):
    position = 0
    for text in segments(expected_lines):
        found = actual.find(text, position)
        if found < 0:
            return text
        position = found + len(text)
    return None


def main():
    engine, manual, source = sys.argv[1:4]
    fewest = int(sys.argv[4]) if len(sys.argv) > 4 else 10
    engine_dir = os.path.dirname(os.path.abspath(engine))
    # A block of result files ("--- name" first) right after a command's block belongs to it.
    blocks = []
    for block in re.findall(r"```[a-z]*\n(.*?)```", open(manual, encoding="utf-8").read(), re.S):
        if block.startswith("$ morvane"):
            blocks.append(block)
        elif block.startswith("--- ") and blocks and blocks[-1] is not None:
            blocks[-1] = blocks[-1].rstrip("\n") + "\n" + block
        else:
            blocks.append(None)
    blocks = [block for block in blocks if block is not None]
    failed = 0
    for block in blocks:
        lines = block.rstrip("\n").split("\n")
        command = lines[0][2:]
        stdout_lines, files, current = [], {}, None
        for line in lines[1:]:
            if line.startswith("--- "):
                current = line[4:]
                files[current] = []
            elif current is None:
                stdout_lines.append(line)
            else:
                files[current].append(line)
        with tempfile.TemporaryDirectory() as folder:
            for data in ("examples", "docs/data"):
                for name in os.listdir(os.path.join(source, data)):
                    shutil.copy(os.path.join(source, data, name), folder)
            env = dict(os.environ, PATH=engine_dir + os.pathsep + os.environ["PATH"])
            run = subprocess.run(["bash", "-c", command], cwd=folder, env=env,
                                 capture_output=True)
            stdout = run.stdout.decode("utf-8", "replace").replace("\r", "")
            missing = shown_in_order(stdout_lines, stdout)
            if missing is not None:
                print(f"FAIL: {command}\n  standard output lacks:\n{missing}\n  got:\n{stdout}")
                failed += 1
            for name, content in files.items():
                path = os.path.join(folder, name)
                if not os.path.exists(path):
                    print(f"FAIL: {command}\n  no file {name}")
                    failed += 1
                    continue
                text = open(path, "rb").read().decode("utf-8", "replace").replace("\r", "")
                missing = shown_in_order(content, text)
                if missing is not None:
                    print(f"FAIL: {command}\n  {name} lacks:\n{missing}\n  got:\n{text}")
                    failed += 1
    if len(blocks) < fewest:
        print(f"FAIL: only {len(blocks)} examples found in {manual}")
        failed += 1
    if failed == 0:
        print(f"OK: {len(blocks)} examples")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
