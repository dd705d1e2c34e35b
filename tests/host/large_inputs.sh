#!/usr/bin/env bash
# Inputs that once cost too much: a 1-byte budget (a chunk per key) on 2 x 3,000 lines, and a
# record of 26 million fields on each side. Each must finish well inside the test's time limit
# and, for the wide records, within 1 GB.
source "$(dirname "$0")/common.sh"
python3 -c "
import random
random.seed(1)
for n in ('a.txt', 'b.txt'):
    open(n, 'w').write(''.join('k%d v%d\n' % (random.randint(0, 1500), i) for i in range(3000)))
"
"$engine" a.txt b.txt > out.txt 2> err.txt
[ $? -eq 1 ] || fail "in memory: $(cat err.txt)"
mkdir memory
mv ./*.txt memory/ 2>/dev/null
cp memory/a.txt memory/b.txt .
"$engine" a.txt b.txt --largefiles=1b > out.txt 2> err.txt
[ $? -eq 1 ] || fail "1-byte budget: $(cat err.txt)"
for f in file1_and_file2.txt only_in_file1.txt only_in_file2.txt key_file1_duplicates.txt \
         key_file2_duplicates.txt; do
  cmp -s "$f" "memory/$f" || fail "1-byte budget: $f differs from the in-memory run"
done
rm -rf ./*

python3 -c "open('a.txt', 'wb').write(b'x' * 26214400 + b' tail\n')"
cp a.txt b.txt
/usr/bin/time -f "%M" -o time.txt "$engine" a.txt b.txt --fs=x --key=26214401 > out.txt 2> err.txt
[ $? -eq 0 ] || fail "wide records: $(cat err.txt)"
[ "$(cat file1_and_file2.txt)" = "$(printf 'tail\r')" ] || fail "wide records: wrong key"
kb=$(tail -n 1 time.txt)
# The sanitizers' own bookkeeping makes the figure meaningless there.
if [ -z "${MORVANE_SANITIZED:-}" ]; then
  [ "$kb" -lt 1048576 ] || fail "wide records: peak memory $kb KB"
fi
echo ok
