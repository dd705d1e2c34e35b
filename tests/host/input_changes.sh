#!/usr/bin/env bash
# An input that shrinks, vanishes or is replaced while the Engine runs: while it is read, between reading and
# writing the value, join and difference files, and while those are written. The run must end
# with one fatal line on standard error naming what went wrong, exit status 2 and nothing left
# but the inputs; never with result files that miss the records that went.
source "$(dirname "$0")/common.sh"
# The points below are those of a run on one thread (threads reading side by side may have read
# a whole input before its first result line appears), unless the caller sets the threads.
export MORVANE_THREADS=${MORVANE_THREADS:-1}

make_records
mkdir inputs
mv a.txt b.txt inputs/

# Each input is 11.5 MB: past 16 MB read, file 2 is being read. The point | what happens
# then | options | the fatal line (a pattern for grep -E).
cases=(
  "read:16000000|truncate:b.txt:1000000||cannot read b\.txt: the file became shorter while it was read$"
  "read:16000000|truncate:b.txt:1000000|--largefiles=1|cannot read b\.txt: the file became shorter while it was read$"
  "read:16000000|truncate:a.txt:1000000|--value=1|cannot read a\.txt again: the file became shorter after it was read$"
  "read:16000000|truncate:a.txt:1000000|--join=1 --largefiles=1|cannot read a\.txt again: the file became shorter after it was read$"
  "read:16000000|truncate:a.txt:1000000|--difa=1 --header=1|cannot read a\.txt again: the file became shorter after it was read$"
  "read:16000000|remove:a.txt|--value=1|cannot open a\.txt for reading: No such file or directory$"
  "read:16000000|remove:a.txt|--diff=1 --dif1=3 --dif2=3 --largefiles=1|cannot open a\.txt for reading: No such file or directory$"
  "*_values_file1.txt|truncate:a.txt:1000000|--value=1 --join=1|cannot read a\.txt again: the file became shorter after it was read$"
  # A mapped input that shrinks faults where its bytes went; the fault handler names it.
  "*_values_file1.txt|truncate:a.txt:1000000|--value=1 --join=1 --largefiles=1|cannot read a\.txt again: the file became shorter after it was read$"
  "differences_fields.txt|truncate:b.txt:1000000|--difa=1 --header=1|cannot read b\.txt again: the file became shorter after it was read$"
  # Replaced by a file of the same size (renamed over it): read again, it is another file.
  "read:16000000|replace:a.txt|--value=1|cannot read a\.txt again: the file was replaced or changed after it was read$"
  "read:16000000|replace:a.txt|--join=1 --largefiles=1|cannot read a\.txt again: the file was replaced or changed after it was read$"
  "read:16000000|replace:a.txt|--difa=1 --header=1|cannot read a\.txt again: the file was replaced or changed after it was read$"
)

for row in "${cases[@]}"; do
  IFS='|' read -r when action options pattern <<<"$row"
  case="$when, $action, $options"
  cp inputs/a.txt inputs/b.txt .
  python3 "$host_tests/run_until.py" "$when" "$action" -- "$engine" a.txt b.txt $options
  status=$?
  [ $status -eq 2 ] || fail "$case: exit status $status, expected 2 ($(cat out.txt err.txt))"
  [ "$(wc -l < err.txt)" -eq 1 ] || fail "$case: standard error: $(cat err.txt)"
  line=$(tr -d '\r' < err.txt)
  grep -q -E "^morvane: fatal error: ($pattern)" <<<"$line" || fail "$case: standard error: $line"
  left=$(ls -A | grep -v -x -e a.txt -e b.txt -e out.txt -e err.txt -e inputs || true)
  [ -z "$left" ] || fail "$case: left behind: $left"
  rm -f a.txt b.txt
done
echo ok
