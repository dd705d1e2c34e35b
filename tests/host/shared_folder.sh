#!/usr/bin/env bash
# A folder that others write to and runs that overlap: no write through a planted link, no input
# removed under another of its names, one run per folder (the lock "morvane.lock": live, stale,
# of another host), chunk files of a killed run cleared, devices refused, a replaced input caught
# (input_changes.sh).
source "$(dirname "$0")/common.sh"

printf 'a\nb\n' > a.txt
printf 'b\nc\n' > b.txt

# A link planted under a result name is removed, never written through.
mkdir outside
ln -s "$work/outside/planted.txt" only_in_file2.txt
"$engine" a.txt b.txt > out.txt 2> err.txt
[ $? -eq 1 ] || fail "planted link: status $? ($(cat out.txt err.txt))"
[ ! -e outside/planted.txt ] || fail "planted link: written through"
[ ! -L only_in_file2.txt ] && [ "$(tr -d '\r' < only_in_file2.txt)" = c ] ||
  fail "planted link: only_in_file2.txt is not the run's own file"
rm -rf outside ./*_file*.txt

# A link planted under this run's chunk file name (predictable: the process id) stops the run
# with one fatal line; the link's target is untouched and nothing partial is left. Planted once
# 1.5 MB of file 1 are read (after the start-of-run removal of this process's own temporary
# files), before its first chunk (at 8 MB of sort-key lines).
make_keys big1.txt 1000000 1
make_keys big2.txt 1000000 2
mkdir outside
echo theirs > outside/victim.txt
python3 "$host_tests/run_until.py" read:1500000 \
  "link:\${pid}mergekey1tmp.1\$:$work/outside/victim.txt" -- "$engine" big1.txt big2.txt --largefiles=8
status=$?
[ $status -eq 2 ] || fail "planted chunk link: status $status ($(cat out.txt err.txt))"
grep -q 'mergekey1tmp.1\$' err.txt || fail "planted chunk link: $(cat err.txt)"
[ "$(cat outside/victim.txt)" = theirs ] || fail "planted chunk link: victim written"
find . -maxdepth 1 -name '*_file*.txt' | grep -q . && fail "planted chunk link: results left"
rm -rf outside ./\$*

# An input under any of its names is refused before anything is removed, and stays.
printf 'k\n' > file1_and_file2.txt
mkdir sub
ln -s file1_and_file2.txt mylist.txt
ln -s . linked
for input in ./file1_and_file2.txt .//file1_and_file2.txt sub/../file1_and_file2.txt mylist.txt \
  linked/file1_and_file2.txt; do
  "$engine" "$input" b.txt > out.txt 2> err.txt
  [ $? -eq 2 ] || fail "input $input: status"
  grep -q "^ERROR: \[WRONG USAGE\] input file ARGV\[1\]=$input has the name of a result file" out.txt ||
    fail "input $input: $(cat out.txt)"
  [ "$(cat file1_and_file2.txt)" = k ] || fail "input $input: removed"
  # A usage error removes old results, never an input.
  "$engine" "$input" b.txt --zzz > out.txt 2> err.txt
  [ "$(cat file1_and_file2.txt)" = k ] || fail "input $input with a usage error: removed"
done
rm -rf sub mylist.txt linked file1_and_file2.txt

# A live lock: the second run says whose, removes nothing, leaves the lock.
printf 'old\n' > only_in_file1.txt
sleep 60 &
holder=$!
printf '%s\n%s\n' "$(hostname)" "$holder" > morvane.lock
"$engine" a.txt b.txt > out.txt 2> err.txt
[ $? -eq 2 ] || fail "live lock: status"
grep -q -x "ERROR: \[WRONG USAGE\] another morvane run is using this folder (process $holder on host $(hostname))" \
  <(tr -d '\r' < out.txt) || fail "live lock: $(cat out.txt)"
[ -f only_in_file1.txt ] && [ -f morvane.lock ] || fail "live lock: something removed"
# A lock of another host is never taken over, even with its process gone here.
printf 'elsewhere.example\n%s\n' "$holder" > morvane.lock
kill "$holder"
wait "$holder" 2> /dev/null
"$engine" a.txt b.txt > out.txt 2> err.txt
[ $? -eq 2 ] && grep -q "on host elsewhere.example)" out.txt || fail "other host: $(cat out.txt)"
# A stale lock of this host (its process is gone) is taken over.
printf '%s\n%s\n' "$(hostname)" "$holder" > morvane.lock
"$engine" a.txt b.txt > out.txt 2> err.txt
[ $? -eq 1 ] || fail "stale lock: $(cat out.txt err.txt)"
[ ! -e morvane.lock ] || fail "stale lock: lock left"
rm -f ./*_file*.txt

# Two runs at once, in memory and on the merge path: the one that comes second while the first
# holds the folder exits 2 and the first one's results are complete.
"$engine" big1.txt big2.txt > /dev/null
mkdir alone
mv file1_and_file2.txt only_in_file1.txt only_in_file2.txt key_file*_duplicates.txt alone/ 2> /dev/null
for options in "" "--largefiles=1"; do
  python3 "$host_tests/run_until.py" read:2000000 \
    "exec:'$engine' big1.txt big2.txt $options > second.txt 2>&1; echo \$? > second_status.txt" -- \
    "$engine" big1.txt big2.txt $options
  status=$?
  [ $status -eq 1 ] || fail "two runs $options: first run status $status ($(cat out.txt err.txt))"
  [ "$(cat second_status.txt)" -eq 2 ] || fail "two runs $options: second run $(cat second.txt)"
  grep -q "another morvane run is using this folder (process" second.txt ||
    fail "two runs $options: $(cat second.txt)"
  for f in alone/*; do
    cmp -s "$f" "$(basename "$f")" || fail "two runs $options: $(basename "$f") differs"
  done
  [ ! -e morvane.lock ] || fail "two runs $options: lock left"
done
rm -rf alone second.txt second_status.txt ./*_file*.txt

# A run killed on the merge path leaves its chunk files; the next run in the folder clears them.
python3 "$host_tests/run_until.py" '$*mergekey2tmp.*$' signal:KILL -- \
  "$engine" big1.txt big2.txt --largefiles=1
ls -A | grep -q '^\$[0-9]*mergekey' || fail "killed run: no chunk file to clear"
"$engine" a.txt b.txt > out.txt 2> err.txt
ls -A | grep -q '^\$' && fail "killed run: chunk files left: $(ls -A | grep '^\$' | head -3)"
[ ! -e morvane.lock ] || fail "killed run: lock left"
rm -f ./*_file*.txt

# Devices never end: refused after the usual removal of old results. The null device is empty.
printf 'old\n' > only_in_file1.txt
"$engine" /dev/zero b.txt > out.txt 2> err.txt
[ $? -eq 2 ] || fail "device: status"
[ "$(tr -d '\r' < out.txt | tail -n 1)" = \
  "ERROR: [WRONG USAGE] input file ARGV[1]=/dev/zero is a device, not a file" ] ||
  fail "device: $(cat out.txt)"
[ ! -e only_in_file1.txt ] || fail "device: old results left"
echo ok
