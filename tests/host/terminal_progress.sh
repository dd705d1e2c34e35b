#!/usr/bin/env bash
# The progress line: with standard error on a terminal (a pseudo-terminal here) a run shows the
# self-updating line on standard error and clears it before the summary; standard output and the
# result files are the same as without a terminal, and without one standard error stays empty.
# MORVANE_PROGRESS_DELAY=0 shows the line at once instead of after some seconds.
source "$(dirname "$0")/common.sh"

make_keys a.txt 20000 1
make_keys b.txt 20000 2

# Runs the Engine in folder $1 with standard error on a pseudo-terminal or on a file ($2 = pty
# or file); standard output goes to out.txt, standard error to err.txt.
run_in() {
  mkdir -p "$1"
  cp a.txt b.txt "$1"
  (cd "$1" && MORVANE_PROGRESS_DELAY=0 python3 - "$engine" "$2" <<'PY'
import os, pty, subprocess, sys
engine, mode = sys.argv[1], sys.argv[2]
args = [engine, "a.txt", "b.txt", "--value=1", "--largefiles=20000b"]
with open("out.txt", "wb") as out:
    if mode == "pty":
        master, slave = pty.openpty()
        proc = subprocess.Popen(args, stdout=out, stderr=slave)
        os.close(slave)
        err = b""
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            err += chunk
        status = proc.wait()
    else:
        with open("err.raw", "wb") as errfile:
            status = subprocess.call(args, stdout=out, stderr=errfile)
        err = open("err.raw", "rb").read()
        os.remove("err.raw")
open("err.txt", "wb").write(err)
sys.exit(status)
PY
  )
}

run_in terminal pty
status_terminal=$?
run_in plain file
status_plain=$?

[ "$status_terminal" -eq "$status_plain" ] ||
  fail "exit status $status_terminal on a terminal, $status_plain without"
[ "$status_plain" -eq 1 ] || fail "exit status $status_plain, expected 1"
[ -s plain/err.txt ] && fail "standard error not empty without a terminal: $(cat plain/err.txt)"

err=$(cat terminal/err.txt)
grep -q "reading file 1" <<<"$err" || fail "no progress line on the terminal: $err"
grep -q "merge steps: " <<<"$err" || fail "no merge steps in the progress line: $err"
# The last thing on the terminal erases the line.
[[ "$err" == *$'\r\e[K' ]] || fail "the progress line is not cleared at the end"

for file in $(cd plain && ls); do
  [ "$file" = err.txt ] && continue
  cmp -s "plain/$file" "terminal/$file" || fail "$file differs with a terminal"
done
[ "$(cd plain && ls | sort)" = "$(cd terminal && ls | sort)" ] ||
  fail "other files with a terminal: $(cd terminal && ls)"
echo "OK"
