#!/usr/bin/env bash
# An interrupt removes this run's result, intermediate and chunk files and ends the process by
# the same signal; with --debug=2 the chunk and intermediate files stay.
source "$(dirname "$0")/common.sh"
make_keys a.txt 600000 1
make_keys b.txt 600000 2
for signal in INT TERM HUP; do
  for options in "--largefiles=1b" "--value=1 --join=1"; do
    "$engine" a.txt b.txt $options > out.txt 2> err.txt &
    pid=$!
    sleep 0.3
    kill -s "$signal" "$pid"
    wait "$pid"
    status=$?
    # The run may have ended before the signal on a fast machine: then nothing is checked.
    if [ $status -lt 128 ]; then
      find . -maxdepth 1 -type f ! -name a.txt ! -name b.txt -delete
      continue
    fi
    [ $status -eq $((128 + $(kill -l "$signal"))) ] || fail "$signal: exit status $status"
    expect_only
  done
done
"$engine" a.txt b.txt --largefiles=1b --debug=2 > out.txt 2> err.txt &
pid=$!
sleep 0.3
kill -s INT "$pid"
wait "$pid"
if [ $? -ge 128 ]; then
  ls | grep -q 'mergekey1tmp' || fail "--debug=2: the chunk files are gone"
  for f in file1_and_file2.txt only_in_file1.txt only_in_file2.txt debug_key_file1.txt; do
    [ ! -e "$f" ] || fail "--debug=2: result file $f left"
  done
fi
echo ok
