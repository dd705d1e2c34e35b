#!/usr/bin/env bash
# A full disk: exactly one fatal line, exit status 2, no partial result left. Needs a small
# tmpfs, so it runs as root only.
source "$(dirname "$0")/common.sh"
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: mounting a small tmpfs needs root"
  exit 0
fi
make_keys a.txt 200000 1
make_keys b.txt 200000 2
mkdir disk
mount -t tmpfs -o size=2m tmpfs disk || { echo "skipped: tmpfs cannot be mounted here"; exit 0; }
cd disk
"$engine" ../a.txt ../b.txt > ../out.txt 2> ../err.txt
status=$?
cd ..
[ $status -eq 2 ] || fail "exit status $status, expected 2"
[ "$(wc -l < err.txt)" -eq 1 ] || fail "standard error: $(cat err.txt)"
grep -q "^morvane: fatal error: cannot write .*: No space left on device" err.txt ||
  fail "standard error: $(cat err.txt)"
[ -z "$(ls -A disk)" ] || fail "left on the full disk: $(ls -A disk)"
echo ok
