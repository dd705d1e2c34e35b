#!/usr/bin/env bash
# An interrupt in any phase removes this run's result, intermediate and chunk files and ends the
# process by the same signal; with --debug=2 the chunk and intermediate files stay and the
# result files go. The signal is sent at a set point of the run (a file of the phase has
# appeared or grown, or so much has been read), while the process is stopped, so it strikes in
# that phase on any machine.
source "$(dirname "$0")/common.sh"

make_records

# phase | the point (see run_until.py) | options | signals
points=(
  "reading file 1|read:5000000||INT TERM HUP"
  "reading file 2, merge path|read:17000000|--largefiles=1|INT"
  "chunk files|\$*mergekey1tmp.2\$|--largefiles=1|INT TERM"
  "merging pieces|\$*mergekey1tmp.1[4-9]\$|--largefiles=200000b|TERM"
  "merging into key files|grown:only_in_file1.txt:100000|--largefiles=1|INT HUP"
  "key files|grown:only_in_file1.txt:100000||TERM"
  "value files|grown:only_in_file1_values.txt:100000|--value=1|INT"
  "value files, merge path|grown:only_in_file1_values.txt:100000|--value=1 --largefiles=1|TERM"
  "join file, merge path|grown:joined_key_both_in_file1_and_file2_values.txt:100000|--join=1 --largefiles=1|INT"
  "differences|grown:differences_file1.txt:100000|--diff=1 --dif1=3 --dif2=3|TERM"
  "field report|grown:differences_fields.txt:1000000|--difa=1 --header=1|INT TERM"
  "field report, merge path|grown:differences_fields.txt:1000000|--difa=1 --header=1 --largefiles=1|INT"
)

# Runs the Engine with `options` and sends `signal` at `when`. On a busy machine the point may
# be seen only after the run has printed its summary: the results are complete then, the signal
# came too late to test anything, and the run is made again (up to 5 times).
interrupt_at() {
  local when=$1 signal=$2 options=$3 attempt
  for attempt in 1 2 3 4 5; do
    python3 "$host_tests/run_until.py" "$when" "signal:$signal" -- "$engine" a.txt b.txt $options
    status=$?
    grep -q '^\*\*\* Statistics \*\*\*' out.txt || return
    find . -maxdepth 1 -type f ! -name a.txt ! -name b.txt -delete
  done
  fail "$case: the signal came after the run every time"
}

for row in "${points[@]}"; do
  IFS='|' read -r phase when options signals <<<"$row"
  for signal in $signals; do
    case="$phase, SIG$signal"
    interrupt_at "$when" "$signal" "$options"
    [ $status -eq $((128 + $(kill -l "$signal"))) ] || fail "$case: exit status $status"
    expect_only
  done
done

# With --debug=2 the chunk files (and from the comparison on the intermediate files) stay for
# inspection; the result files go all the same.
for row in "\$*mergekey2tmp.1\$|^\\\$[0-9]+mergekey1tmp\.[0-9]+\\\$$" \
           "grown:only_in_file1_values.txt:100000|^debug_file1_merged_only_file1\.txt$"; do
  IFS='|' read -r when kept <<<"$row"
  case="--debug=2, $when"
  interrupt_at "$when" INT "--largefiles=1 --value=1 --debug=2"
  [ $status -eq 130 ] || fail "$case: exit status $status"
  ls -A | grep -q -E "$kept" || fail "$case: no file like $kept left: $(ls)"
  for f in file1_and_file2.txt only_in_file1.txt only_in_file2.txt only_in_file1_values.txt \
           debug_key_file1.txt; do
    [ ! -e "$f" ] || fail "$case: result file $f left"
  done
  find . -maxdepth 1 -type f ! -name a.txt ! -name b.txt -delete
done
echo ok
