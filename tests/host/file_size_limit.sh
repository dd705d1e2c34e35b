#!/usr/bin/env bash
# A write beyond the file-size limit: one fatal line naming the file, exit status 2, and no
# result, chunk or intermediate file left, on the merge path and in memory.
source "$(dirname "$0")/common.sh"
make_keys a.txt 200000 1
make_keys b.txt 200000 2
for budget in --largefiles=1 --largefiles=300; do
  (ulimit -f 8; "$engine" a.txt b.txt "$budget" > out.txt 2> err.txt)
  status=$?
  [ $status -eq 2 ] || fail "$budget: exit status $status, expected 2"
  [ "$(wc -l < err.txt)" -eq 1 ] || fail "$budget: standard error: $(cat err.txt)"
  grep -q "^morvane: fatal error: cannot write .*: File too large" err.txt ||
    fail "$budget: standard error: $(cat err.txt)"
  expect_only
done
echo ok
