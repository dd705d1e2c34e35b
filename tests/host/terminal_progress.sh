#!/usr/bin/env bash
# The progress line: with standard error on a terminal (a pseudo-terminal here) a run shows the
# self-updating line on standard error and clears it before the summary; standard output and the
# result files are the same as without a terminal, and without one standard error stays empty.
# The line is never as wide as the terminal (a wider one would wrap and leave rows behind), on a
# terminal that tells no width (taken as 80 columns), on narrow ones, and after the window was
# made narrower during the run. Merge steps show their total.
# MORVANE_PROGRESS_DELAY=0 shows the line at once instead of after some seconds.
source "$(dirname "$0")/common.sh"

make_keys a.txt 20000 1
make_keys b.txt 20000 2

# Runs the Engine in folder $1 with standard error on a file ($2 = file) or on a pseudo-terminal
# of $2 columns (0: one that tells no width); standard output goes to out.txt, standard error to
# err.txt. With $3 = resize, file 1 is a FIFO that this writes: the terminal is $2 columns wide
# until the Engine has shown that it copies the FIFO, then 20 columns; the Engine goes on only
# after that. resize.txt holds the offset in err.txt at the moment of the resize.
run_in() {
  mkdir -p "$1"
  cp a.txt b.txt "$1"
  (cd "$1" && MORVANE_PROGRESS_DELAY=0 python3 - "$engine" "$2" "${3:-}" <<'PY'
import fcntl, os, pty, struct, subprocess, sys, termios, threading
engine, mode, resize = sys.argv[1], sys.argv[2], sys.argv[3] == "resize"
args = [engine, "a.txt", "b.txt", "--value=1", "--largefiles=20000b"]

def set_columns(fd, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))

with open("out.txt", "wb") as out:
    if mode == "file":
        with open("err.raw", "wb") as errfile:
            status = subprocess.call(args, stdout=out, stderr=errfile)
        err = open("err.raw", "rb").read()
        os.remove("err.raw")
    else:
        master, slave = pty.openpty()
        if int(mode) > 0:
            set_columns(slave, int(mode))
        if resize:
            text = open("a.txt", "rb").read()
            os.remove("a.txt")
            os.mkfifo("a.txt")
        proc = subprocess.Popen(args, stdout=out, stderr=slave)
        os.close(slave)
        received = bytearray()
        copying = threading.Event()

        def read_terminal():
            while True:
                try:
                    chunk = os.read(master, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                received.extend(chunk)
                if b"copying file 1" in received:
                    copying.set()
            copying.set()

        reader = threading.Thread(target=read_terminal)
        reader.start()
        if resize:
            with open("a.txt", "wb") as fifo:
                fifo.write(text[: len(text) // 2])
                fifo.flush()
                copying.wait(60)
                set_columns(master, 20)
                open("resize.txt", "w").write(str(len(received)))
                fifo.write(text[len(text) // 2 :])
        status = proc.wait()
        reader.join()
        err = bytes(received)
        if resize:
            os.remove("a.txt")
            open("a.txt", "wb").write(text)
open("err.txt", "wb").write(err)
sys.exit(status)
PY
  )
}

# Fails unless every line drawn on the terminal in $1/err.txt (from the offset $3 on, when given)
# is narrower than $2 columns. A line is what lies between two carriage returns or line ends,
# without the erase to its end; a character is one column.
lines_fit() {
  python3 - "$1/err.txt" "$2" "${3:-0}" <<'PY' || fail "$1: a progress line as wide as the terminal"
import re, sys
name, columns, offset = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
text = open(name, "rb").read()[offset:].decode("utf-8")
lines = [line.replace("\x1b[K", "") for line in re.split("[\r\n]", text)]
wide = [line for line in lines if len(line) >= columns]
for line in wide:
    print("%d columns or more: %r" % (columns, line), file=sys.stderr)
sys.exit(1 if wide or not any(lines) else 0)
PY
}

run_in terminal 0
status_terminal=$?
run_in plain file
status_plain=$?
run_in narrow 30
status_narrow=$?
run_in resized 200 resize
status_resized=$?

[ "$status_plain" -eq 1 ] || fail "exit status $status_plain, expected 1"
for run in terminal narrow resized; do
  eval "status=\$status_$run"
  [ "$status" -eq "$status_plain" ] ||
    fail "exit status $status with the $run terminal, $status_plain without"
done
[ -s plain/err.txt ] && fail "standard error not empty without a terminal: $(cat plain/err.txt)"

err=$(cat terminal/err.txt)
grep -q "reading file 1" <<<"$err" || fail "no progress line on the terminal: $err"
# The last thing on the terminal erases the line.
[[ "$err" == *$'\r\e[K' ]] || fail "the progress line is not cleared at the end"
[[ "$(cat narrow/err.txt)" == *$'\r\e[K' ]] || fail "the narrow line is not cleared at the end"

# Merge steps count up to the total announced for their phase and never past it: the key
# comparison's merges, then those that order the value files' records.
steps=$(grep -o -a -E "merge steps: [0-9]+( of [0-9]+)?" terminal/err.txt | sort -u)
[ -n "$steps" ] || fail "no merge steps in the progress line: $err"
grep -v -q -E " of " <<<"$steps" && fail "merge steps without their total: $steps"
awk '{ if ($3 > $5) bad = 1; if ($3 == $5) done = 1 } END { exit bad || !done }' <<<"$steps" ||
  fail "merge steps past their total or never at it: $steps"
grep -q -a -E "comparing keys, merge steps: [0-9]+ of" terminal/err.txt ||
  fail "no merge total while comparing keys: $steps"
grep -q -a -E "writing value and join files, merge steps: [0-9]+ of" terminal/err.txt ||
  fail "no merge total while writing the value files: $steps"

# 80 columns where the terminal tells no width, else the terminal's; the resized terminal from
# the resize on, which the Engine was past only once the FIFO was written to its end.
lines_fit terminal 80
lines_fit narrow 30
grep -q -a -E "comparing keys, [0-9]+/[0-9]+ merges" narrow/err.txt ||
  fail "the narrow line does not keep the merge count: $(cat narrow/err.txt)"
lines_fit resized 20 "$(cat resized/resize.txt)"
grep -q -a "morvane: copying file 1" resized/err.txt ||
  fail "the wide terminal did not show the whole line: $(cat resized/err.txt)"

for run in terminal narrow resized; do
  for file in $(cd plain && ls); do
    [ "$file" = err.txt ] && continue
    cmp -s "plain/$file" "$run/$file" || fail "$file differs with the $run terminal"
  done
  [ "$(cd plain && ls | sort)" = "$(cd $run && ls | grep -v -x resize.txt | sort)" ] ||
    fail "other files with the $run terminal: $(cd $run && ls)"
done
echo "OK"
