#!/usr/bin/env bash
# Inputs as users have them, where the shell makes them: process substitution, pipes into "-"
# and /dev/stdin, a device on standard input; and the faults of the copy such inputs are read
# into ($<pid>input<n>tmp.1$): an interrupt while it is written (also with --debug=2, and while
# two compressed files are decoded at once) or read, and a disk that fills up under it.
source "$(dirname "$0")/common.sh"

printf 'id;name\nk1;Anna\nk2;Bruno\nk3;Clara\n' > a.csv
printf 'k2\nk3\nk4\n' | gzip > b.gz

# The key sets a run wrote, as one line.
keys() { echo "both: $(tr -d '\r' < file1_and_file2.txt | xargs) 1: $(tr -d '\r' < only_in_file1.txt | xargs) 2: $(tr -d '\r' < only_in_file2.txt | xargs)"; }
clean() { rm -f ./*_file*.txt ./*_values*.txt out.txt err.txt; }

# Process substitution: a column cut out on the fly against a gzipped export read by zcat.
"$engine" <(cut -d';' -f1 a.csv) <(zcat b.gz) --header1=1 --header2=0 --value=1 > out.txt 2> err.txt
status=$?
[ $status -eq 1 ] || fail "process substitution: status $status ($(cat out.txt err.txt))"
[ "$(keys)" = "both: k2 k3 1: k1 2: k4" ] || fail "process substitution: $(keys)"
grep -q '^ARGV\[1\]=/dev/fd/' out.txt || fail "process substitution: $(head -2 out.txt)"
[ "$(tr -d '\r' < only_in_file1_values.txt | xargs)" = "id k1" ] ||
  fail "process substitution: values $(cat only_in_file1_values.txt)"
left=$(ls -A | grep -v -x -e a.csv -e b.gz -e out.txt -e err.txt | grep -v -e '_file' || true)
[ -z "$left" ] || fail "process substitution: left behind: $left"
clean

# A pipe into "-", and into /dev/stdin by name; the gzipped pipe is decompressed.
for form in "-" /dev/stdin; do
  zcat b.gz | "$engine" a.csv "$form" --header1=1 --header2=0 --fs=';' > out.txt 2> err.txt
  status=${PIPESTATUS[1]}
  [ $status -eq 1 ] || fail "pipe into $form: status $status ($(cat out.txt err.txt))"
  [ "$(keys)" = "both: k2 k3 1: k1 2: k4" ] || fail "pipe into $form: $(keys)"
  grep -q -x -F "ARGV[2]=$form" <(tr -d '\r' < out.txt) || fail "pipe into $form: $(head -2 out.txt)"
  clean
  "$engine" a.csv "$form" --header1=1 --header2=0 --fs=';' < b.gz > out.txt 2> err.txt
  [ $? -eq 1 ] && [ "$(keys)" = "both: k2 k3 1: k1 2: k4" ] ||
    fail "a gzipped file on standard input as $form: $(cat out.txt err.txt)"
  clean
done

# A device on standard input is refused as one by name is; the null device reads as an empty file.
"$engine" - a.csv < /dev/zero > out.txt 2> err.txt
[ $? -eq 2 ] || fail "/dev/zero on standard input: status"
grep -q 'ERROR: \[WRONG USAGE\] input file ARGV\[1\]=- is a device, not a file' out.txt ||
  fail "/dev/zero on standard input: $(cat out.txt)"
"$engine" - a.csv < /dev/null > out.txt 2> err.txt
[ $? -eq 2 ] && grep -q 'header number greater than rows number for file -' out.txt ||
  fail "/dev/null on standard input: $(cat out.txt err.txt)"
clean

# A terminal on standard input is copied as it is typed (to Ctrl+D); the progress line, shown at
# once here, stays off while the copy is typed and appears for the phases after it.
MORVANE_PROGRESS_DELAY=0 python3 - "$engine" <<'PY' > out.txt 2> err.txt
import os, pty, subprocess, sys, time
master, slave = pty.openpty()
proc = subprocess.Popen([sys.argv[1], "-", "a.csv", "--fs=;", "--header=1"], stdin=slave,
                        stdout=subprocess.PIPE, stderr=slave)
os.close(slave)
for line in (b"id\n", b"k2\n", b"k9\n"):
    time.sleep(0.2)
    os.write(master, line)
time.sleep(0.2)
os.write(master, b"\x04")
terminal = b""
while True:
    try:
        chunk = os.read(master, 4096)
    except OSError:
        break
    if not chunk:
        break
    terminal += chunk
out = proc.stdout.read()
status = proc.wait()
sys.stdout.buffer.write(out)
sys.stderr.buffer.write(terminal)
sys.exit(status)
PY
status=$?
[ $status -eq 1 ] || fail "a terminal on standard input: status $status ($(cat out.txt err.txt))"
[ "$(keys)" = "both: k2 1: k9 2: k1 k3" ] || fail "a terminal on standard input: $(keys)"
grep -q "copying file" err.txt && fail "a terminal on standard input: a progress line while typing"
grep -q "reading file 1" err.txt || fail "a terminal on standard input: no progress line at all"
clean
rm -f a.csv b.gz

# No copy is left, whatever way the run ended: only the inputs are in the folder, and the chunk
# files that --debug=2 keeps for inspection.
no_copy_left() {
  local left
  left=$(ls -A | grep -v -x -e a.txt -e b.txt -e a.gz -e b.gz -e slow.fifo -e out.txt -e err.txt || true)
  case $options in
    *--debug=2*) left=$(grep -v -E '^\$[0-9]+merge(key|value|join)[0-9]tmp\.[0-9]+\$$' <<<"$left" || true) ;;
  esac
  [ -z "$left" ] || fail "$case: left behind: $left"
}

make_records
# A FIFO whose writer sends the first 6 MB of a.txt, waits, then the rest: a run that has copied
# 5 MB of it is in the middle of its copy for a good while.
slow_fifo() {
  rm -f slow.fifo
  mkfifo slow.fifo
  (head -c 6000000 a.txt; sleep 60; tail -c +6000001 a.txt) > slow.fifo 2>/dev/null &
  writer=$!
}
stop_writer() {
  kill "$writer" 2>/dev/null
  wait "$writer" 2>/dev/null
  rm -f slow.fifo
}

# An interrupt while the copy is written goes with the copy, --debug=2 too (which keeps chunk
# files), and ends the process by the signal.
for options in "" "--debug=2" "--largefiles=1 --debug=2"; do
  for signal in INT TERM; do
    case="copying a FIFO, SIG$signal, options '$options'"
    slow_fifo
    python3 "$host_tests/run_until.py" 'grown:${pid}input1tmp.1$:5000000' "signal:$signal" -- \
      "$engine" slow.fifo b.txt $options
    status=$?
    stop_writer
    [ $status -eq $((128 + $(kill -l $signal))) ] || fail "$case: exit status $status"
    no_copy_left
  done
done

# The copy is written whole, then read: an interrupt while it is read (file 2 read from its copy,
# past 18 MB of what the process read: 1.3 MB of the two compressed files, 11.5 MB of the first
# copy) removes it too.
gzip -k -1 a.txt
gzip -k -1 b.txt
mv a.txt.gz a.gz
mv b.txt.gz b.gz
for options in "" "--debug=2 --largefiles=1"; do
  case="reading file 2 from its copy, options '$options'"
  python3 "$host_tests/run_until.py" read:18000000 signal:INT -- "$engine" a.gz b.gz $options
  status=$?
  [ $status -eq 130 ] || fail "$case: exit status $status ($(cat out.txt err.txt))"
  no_copy_left
done

# Two compressed files are decompressed at the same time: an interrupt then takes both copies.
case="decompressing two files"
options=""
python3 "$host_tests/run_until.py" 'grown:${pid}input2tmp.1$:2000000' signal:INT -- \
  "$engine" a.gz b.gz
status=$?
[ $status -eq 130 ] || fail "$case: exit status $status"
no_copy_left

# A disk that fills up under the copy: one fatal line naming it, exit status 2, nothing left on
# the disk. As root only (a small tmpfs).
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the full disk needs root to mount a small tmpfs"
elif mkdir disk && mount -t tmpfs -o size=2m tmpfs disk; then
  cd disk
  for input in pipe gzip; do
    case="a full disk, copying a $input"
    if [ $input = pipe ]; then
      cat ../a.txt | "$engine" - ../b.txt > ../out.txt 2> ../err.txt
      status=${PIPESTATUS[1]}
    else
      "$engine" ../a.gz ../b.txt > ../out.txt 2> ../err.txt
      status=$?
    fi
    [ $status -eq 2 ] || fail "$case: exit status $status"
    [ "$(wc -l < ../err.txt)" -eq 1 ] || fail "$case: standard error: $(cat ../err.txt)"
    grep -q '^morvane: fatal error: cannot write \$[0-9]*input1tmp\.1\$: No space left on device' ../err.txt ||
      fail "$case: standard error: $(cat ../err.txt)"
    [ -z "$(ls -A)" ] || fail "$case: left on the full disk: $(ls -A)"
  done
  cd ..
  umount disk
  rmdir disk
else
  echo "skipped: tmpfs cannot be mounted here"
fi
echo ok
