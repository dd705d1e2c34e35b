#!/usr/bin/env python3
"""Runs the commands of a Markdown document (the manual, the README) as a reader would copy them,
and checks that they do what the document shows. Every fenced code block says what it holds:

  console  a POSIX shell session: each line "$ command" is run with `sh -c` and the text exactly
           as printed, in a scratch folder holding examples/ and docs/data/, with the Engine on
           the PATH. The lines after it are its standard output, a line "--- name" begins the
           content of that result file, and "..." stands for lines left out. A following block
           that begins with "--- " holds more result files of the same command.
  bash     the same for commands that need bash (process substitution); they must not parse
           in sh, or they belong in a console block. Without "$ " lines, a bash script.
  sh       a shell script shown without its output: it must parse (`sh -n -c`), and each
           morvane command in it is taken with the words the shell makes of it (the script runs
           with a morvane function that records them) and run in a scratch folder, where the
           Engine must accept its options (exit status 0 or 1, no "ERROR:", nothing on standard
           error).
  bat      the Windows command processor: a session (lines "C:\\folder>command", then the output
           as above) or a batch file (first lines "@echo off" and "rem NAME.bat ..."), which a
           session then runs by its name. With --wine they run under Wine's cmd.exe against
           morvane.exe: each command as a line of a batch file, so a session line holds no "%"
           (a batch file reads it otherwise than the prompt). Without --wine only their form is
           checked.
  text, sql  shown as they are, not run.

    check_examples.py <morvane> <document.md> <source folder> [fewest sessions expected, 10]
    check_examples.py --wine=<wine64> <morvane.exe> <document.md> <source folder>
Exits 1 and names the block when something differs.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from markdown_inline import Fence, blocks

LANGUAGES = {"console", "bash", "sh", "bat", "text", "sql"}
CMD_PROMPT = re.compile(r"^[A-Za-z]:\\[^>]*>(.*)$")
BATCH_NAME = re.compile(r"^rem ([\w.-]+\.bat)\b", re.I)
MORVANE_WORD = re.compile(r"(^|[\s|;&(])morvane(\s|$)", re.M)
RECORDER = 'morvane() { printf "%s\\0" "$@" "@@end" >> "$MORVANE_RECORD"; }\n'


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


class Command:
    """One command of a session, with the standard output and the result files shown for it."""

    def __init__(self, text, line):
        self.text, self.line, self.stdout, self.files, self.current = text, line, [], {}, None

    def add(self, line):
        if line.startswith("--- "):
            self.current = line[4:]
            self.files[self.current] = []
        elif self.current is None:
            self.stdout.append(line)
        else:
            self.files[self.current].append(line)


class Session:
    def __init__(self, fence, prompt):
        self.fence, self.commands = fence, []
        for number, line in enumerate(fence.lines):
            command = prompt(line)
            if command is not None:
                self.commands.append(Command(command, fence.line + 1 + number))
            elif self.commands:
                self.commands[-1].add(line)


def posix_prompt(line):
    return line[2:] if line.startswith("$ ") else None


def cmd_prompt(line):
    match = CMD_PROMPT.match(line)
    return match.group(1) if match else None


def read_document(path):
    """The sessions, scripts and batch files of a document, and the problems of its form."""
    sessions, scripts, batch_files, problems = [], [], {}, []
    last = None
    for block in blocks(open(path, encoding="utf-8").read()):
        if not isinstance(block, Fence):
            continue
        where = f"{path}:{block.line}"
        language = block.language
        if language not in LANGUAGES:
            problems.append(f"{where}: a code block {'without an info string' if not language else 'marked ' + repr(language)}: "
                            f"say what it holds ({', '.join(sorted(LANGUAGES))})")
            last = None
            continue
        if language == "text" and block.lines and block.lines[0].startswith("--- "):
            if last is None:
                problems.append(f"{where}: result files with no command before them")
            else:
                for line in block.lines:
                    last.commands[-1].add(line)
            continue
        last = None
        if language in ("console", "bash") and block.lines and block.lines[0].startswith("$ "):
            last = Session(block, posix_prompt)
            sessions.append(last)
        elif language == "console":
            problems.append(f"{where}: a console block begins with its first command (\"$ \")")
        elif language in ("sh", "bash"):
            scripts.append(block)
        elif language == "bat":
            if block.lines and cmd_prompt(block.lines[0]) is not None:
                last = Session(block, cmd_prompt)
                sessions.append(last)
                for command in last.commands:
                    if "%" in command.text:
                        problems.append(f"{where}: {command.text!r}: a percent sign at the prompt "
                                        "reads otherwise than in a batch file; show it in one")
            elif (len(block.lines) > 1 and block.lines[0].lower() == "@echo off"
                  and BATCH_NAME.match(block.lines[1])):
                batch_files[BATCH_NAME.match(block.lines[1]).group(1).lower()] = block
            else:
                problems.append(f"{where}: a bat block is a session (\"C:\\folder>command\" first) or "
                                "a batch file (\"@echo off\", then \"rem NAME.bat ...\")")
    for name, block in batch_files.items():
        if not any(command.text.strip().lower() == name for session in sessions
                   if session.fence.language == "bat" for command in session.commands):
            problems.append(f"{path}:{block.line}: the batch file {name} is run by no session")
    return sessions, scripts, batch_files, problems


def scratch_folder(folder, source):
    for data in ("examples", "docs/data"):
        for name in os.listdir(os.path.join(source, data)):
            shutil.copy(os.path.join(source, data, name), folder)


def decoded(data):
    return data.decode("utf-8", "replace").replace("\r", "")


def compare(command, stdout, folder, path):
    """The differences between what a command printed and wrote and what the document shows."""
    failures = []
    where = f"{path}:{command.line}: {command.text}"
    missing = shown_in_order(command.stdout, stdout)
    if missing is not None:
        failures.append(f"FAIL {where}\n  standard output lacks:\n{missing}\n  got:\n{stdout}")
    for name, content in command.files.items():
        file = os.path.join(folder, name)
        if not os.path.exists(file):
            failures.append(f"FAIL {where}\n  no file {name}")
            continue
        text = decoded(open(file, "rb").read())
        missing = shown_in_order(content, text)
        if missing is not None:
            failures.append(f"FAIL {where}\n  {name} lacks:\n{missing}\n  got:\n{text}")
    return failures


def run_posix_session(session, source, env, path):
    shell = "bash" if session.fence.language == "bash" else "sh"
    failures = []
    if shell == "bash":
        for command in session.commands:
            if subprocess.run(["sh", "-n", "-c", command.text], capture_output=True).returncode == 0:
                failures.append(f"FAIL {path}:{command.line}: {command.text}\n  runs in sh as "
                                "well: show it in a console block")
    with tempfile.TemporaryDirectory() as folder:
        scratch_folder(folder, source)
        for command in session.commands:
            run = subprocess.run([shell, "-c", command.text], cwd=folder, env=env,
                                 stdin=subprocess.DEVNULL, capture_output=True)
            failures += compare(command, decoded(run.stdout), folder, path)
    return failures


def run_script(block, source, env, engine, path):
    shell = "bash" if block.language == "bash" else "sh"
    where = f"{path}:{block.line}"
    parse = subprocess.run([shell, "-n", "-c", block.text], capture_output=True)
    if parse.returncode != 0:
        return [f"FAIL {where}: {shell} cannot parse the block:\n{decoded(parse.stderr)}"]
    if not MORVANE_WORD.search(block.text):
        return []
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        scratch_folder(folder, source)
        record = os.path.join(folder, "morvane-words")
        open(record, "wb").close()
        subprocess.run([shell, "-c", RECORDER + block.text], cwd=folder,
                       env=dict(env, MORVANE_RECORD=record), stdin=subprocess.DEVNULL,
                       capture_output=True)
        words = open(record, "rb").read().decode("utf-8").split("\0")
        calls, call = [], []
        for word in words[:-1]:
            if word == "@@end":
                calls.append(call)
                call = []
            else:
                call.append(word)
        if not calls:
            failures.append(f"FAIL {where}: the block runs no morvane command")
        for call in calls:
            with tempfile.TemporaryDirectory() as run_folder:
                scratch_folder(run_folder, source)
                with open(os.path.join(run_folder, "names1.txt"), "rb") as stdin:
                    run = subprocess.run([engine] + call, cwd=run_folder, stdin=stdin,
                                         capture_output=True)
                stdout, stderr = decoded(run.stdout), decoded(run.stderr)
                if run.returncode not in (0, 1) or "ERROR:" in stdout or stderr:
                    failures.append(f"FAIL {where}: morvane {' '.join(call)}\n  exit status "
                                    f"{run.returncode}:\n{stdout}{stderr}")
    return failures


def run_cmd_session(session, batch_files, source, engine, wine, path):
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        scratch_folder(folder, source)
        shutil.copy(engine, os.path.join(folder, "morvane.exe"))
        for name, block in batch_files.items():
            with open(os.path.join(folder, name), "w", newline="\r\n") as out:
                out.write(block.text)
        env = dict(os.environ, WINEDEBUG="-all")
        for command in session.commands:
            with open(os.path.join(folder, "session_line.bat"), "w", newline="\r\n") as out:
                out.write("@echo off\n" + command.text + "\n")
            # The output goes through a file: Wine's services, when this run starts them, keep
            # a pipe open long after cmd has ended.
            with tempfile.TemporaryFile() as stdout:
                subprocess.run([wine, "cmd", "/c", "session_line.bat"], cwd=folder, env=env,
                               stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.STDOUT)
                stdout.seek(0)
                output = decoded(stdout.read())
            os.remove(os.path.join(folder, "session_line.bat"))
            failures += compare(command, output, folder, path)
    return failures


def main():
    arguments = sys.argv[1:]
    wine = None
    if arguments and arguments[0].startswith("--wine="):
        wine = arguments.pop(0)[len("--wine="):]
    engine, document, source = arguments[:3]
    fewest = int(arguments[3]) if len(arguments) > 3 else 10
    engine = os.path.abspath(engine)
    sessions, scripts, batch_files, problems = read_document(document)
    failures = ["FAIL " + problem for problem in problems]
    env = dict(os.environ, PATH=os.path.dirname(engine) + os.pathsep + os.environ["PATH"])
    posix = [s for s in sessions if s.fence.language != "bat"]
    cmd = [s for s in sessions if s.fence.language == "bat"]
    if wine is None:
        for session in posix:
            failures += run_posix_session(session, source, env, document)
        for block in scripts:
            failures += run_script(block, source, env, engine, document)
        if len(posix) < fewest:
            failures.append(f"FAIL: only {len(posix)} sessions found in {document}")
        summary = (f"{len(posix)} sessions, {len(scripts)} scripts; {len(cmd)} cmd sessions "
                   "not run (no Windows Engine)")
    else:
        for session in cmd:
            failures += run_cmd_session(session, batch_files, source, engine, wine, document)
        summary = f"{len(cmd)} cmd sessions with {len(batch_files)} batch files under Wine"
    for failure in failures:
        print(failure)
    if not failures:
        print(f"OK: {summary}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
