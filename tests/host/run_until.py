#!/usr/bin/env python3
"""Runs a command and acts on it once it has reached a given point of its run.

    run_until.py WHEN ACTION -- COMMAND...

WHEN is a file name pattern (shell wildcards) in the working folder, "mapped:NAME": the
process has the file NAME open or mapped, or "read:BYTES": the process has read at least BYTES
bytes (from files, pipes or terminals), or "grown:NAME:BYTES": the file NAME holds at least
BYTES bytes ("{pid}" in NAME stands for the process id). As soon as WHEN holds (looked at every
millisecond) the process is stopped (SIGSTOP), ACTION is done, and the process goes on
(SIGCONT). ACTION is
"signal:NAME" (for example signal:INT), "truncate:FILE:BYTES", "remove:FILE" or "replace:FILE"
(a copy of FILE with its first byte changed is renamed over it, as editors save),
"link:NAME:TARGET" (a symbolic link NAME to TARGET; "{pid}" in NAME stands for the process id)
or "exec:COMMAND" (a shell command, run to its end while the process is stopped).

Standard output goes to out.txt, standard error to err.txt. The exit status is the command's,
or 128 + the signal that ended it, as a shell reports it. When the command ends before WHEN
holds, "not reached: WHEN" is printed and the status is 99, so a test never passes by a race.
"""
import glob
import os
import signal
import subprocess
import sys
import time


def reached(when, pid):
    if when.startswith("mapped:"):
        name = os.path.abspath(when[len("mapped:"):])
        try:
            for fd in os.listdir(f"/proc/{pid}/fd"):
                if os.path.realpath(f"/proc/{pid}/fd/{fd}") == name:
                    return True
            with open(f"/proc/{pid}/maps") as maps:
                return any(line.rstrip("\n").endswith(" " + name) for line in maps)
        except OSError:
            return False
    if when.startswith("grown:"):
        name, _, size = when[len("grown:"):].rpartition(":")
        name = name.replace("{pid}", str(pid))
        try:
            return os.path.getsize(name) >= int(size)
        except OSError:
            return False
    if when.startswith("read:"):
        try:
            with open(f"/proc/{pid}/io") as io:
                fields = dict(line.split(": ") for line in io.read().splitlines())
            return int(fields["rchar"]) >= int(when[len("read:"):])
        except OSError:
            return False
    return bool(glob.glob(glob.escape(os.getcwd()) + "/" + when))


def act(action, pid):
    kind, _, rest = action.partition(":")
    if kind == "signal":
        os.kill(pid, getattr(signal, "SIG" + rest))
    elif kind == "truncate":
        name, _, size = rest.rpartition(":")
        os.truncate(name, int(size))
    elif kind == "remove":
        os.remove(rest)
    elif kind == "link":
        name, _, target = rest.partition(":")
        os.symlink(target, name.replace("{pid}", str(pid)))
    elif kind == "exec":
        subprocess.run(rest, shell=True, check=False)
    elif kind == "replace":
        with open(rest, "rb") as original:
            data = bytearray(original.read())
        data[0:1] = b"X"
        with open(rest + ".new", "wb") as copy:
            copy.write(data)
        os.rename(rest + ".new", rest)
    else:
        sys.exit(f"run_until.py: unknown action {action}")


def main():
    if len(sys.argv) < 5 or sys.argv[3] != "--":
        sys.exit(__doc__)
    when, action, command = sys.argv[1], sys.argv[2], sys.argv[4:]
    with open("out.txt", "wb") as out, open("err.txt", "wb") as err:
        proc = subprocess.Popen(command, stdout=out, stderr=err)
    while proc.poll() is None and not reached(when, proc.pid):
        time.sleep(0.001)
    if proc.poll() is not None:
        print(f"not reached: {when}")
        sys.exit(99)
    os.kill(proc.pid, signal.SIGSTOP)
    act(action, proc.pid)
    os.kill(proc.pid, signal.SIGCONT)
    status = proc.wait()
    sys.exit(128 - status if status < 0 else status)


if __name__ == "__main__":
    main()
