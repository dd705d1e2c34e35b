#!/usr/bin/env bash
# Measures the Engine on two generated files of 4,000,000 unsorted records each: the in-memory
# comparison, the merge path (--largefiles=64), and beside them the standard Unix way to get
# the same key sets (LC_ALL=C sort, uniq, uniq -d, comm). Checks that all three give the same
# key sets and prints wall time, peak memory and their ratios.
#
#   bash bench/run_bench.sh build/morvane          (make bench)
# RECORDS (default 4000000), REPEAT (runs of each command, the fastest counts; default 3) and
# BENCH_DIR (default: bench-data beside the Engine) may be set.
set -euo pipefail

engine=$(readlink -f "${1:?usage: run_bench.sh <morvane>}")
records=${RECORDS:-4000000}
here=$(cd "$(dirname "$0")" && pwd)
work=${BENCH_DIR:-$(dirname "$engine")/bench-data}
mkdir -p "$work"
cd "$work"

if [ ! -x /usr/bin/time ]; then
  echo "run_bench.sh: /usr/bin/time is missing (Debian package \"time\"; make deps installs it)" >&2
  exit 2
fi

# The data is made once per generator version and size.
stamp="$(sha1sum "$here/generate_data.py" | cut -c1-12)-$records"
if [ "$(cat data.stamp 2>/dev/null)" != "$stamp" ]; then
  echo "Generating 2 x $records records in $work ..."
  rm -f file1.txt file2.txt data.stamp
  python3 "$here/generate_data.py" . "$records" > sort_key_bytes.txt
  echo "$stamp" > data.stamp
fi
sort_key_bytes=$(cat sort_key_bytes.txt)

key_files=(file1_and_file2.txt only_in_file1.txt only_in_file2.txt key_file1_duplicates.txt
           key_file2_duplicates.txt)

source "$here/measure.sh"

cat > unix_way.sh <<'EOF'
set -e
export LC_ALL=C
for n in 1 2; do
  cut -f1 ../file$n.txt | sort > sorted$n.txt
  uniq sorted$n.txt > keys$n.txt
  uniq -d sorted$n.txt > key_file${n}_duplicates.txt
done
comm -12 keys1.txt keys2.txt > file1_and_file2.txt
comm -23 keys1.txt keys2.txt > only_in_file1.txt
comm -13 keys1.txt keys2.txt > only_in_file2.txt
EOF

measure unix bash ../unix_way.sh
unix_s=$seconds unix_kb=$peak_kb
measure memory "$engine" ../file1.txt ../file2.txt '--fs=\t'
memory_s=$seconds memory_kb=$peak_kb
measure merge "$engine" ../file1.txt ../file2.txt '--fs=\t' --largefiles=64
merge_s=$seconds merge_kb=$peak_kb

status=0
for run in memory merge; do
  for f in "${key_files[@]}"; do
    if ! tr -d '\r' < "$run/$f" | cmp -s - "unix/$f"; then
      echo "MISMATCH: $run/$f differs from the Unix way's $f"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "Key sets agree: in memory, merge path and the Unix way (5 files each)."

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "met" : "missed") }'; }
memory_ratio=$(ratio "$memory_s" "$unix_s")
merge_ratio=$(ratio "$merge_s" "$unix_s")
bytes_ratio=$(ratio "$((memory_kb * 1024))" "$sort_key_bytes")
echo
printf '%-34s %10s %12s\n' "run (2 x $records records, best of ${REPEAT:-3})" "wall s" "peak MB"
printf '%-34s %10s %12d\n' "sort/uniq/comm" "$unix_s" "$((unix_kb / 1024))"
printf '%-34s %10s %12d\n' "morvane, in memory" "$memory_s" "$((memory_kb / 1024))"
printf '%-34s %10s %12d\n' "morvane, --largefiles=64" "$merge_s" "$((merge_kb / 1024))"
echo
echo "in memory / Unix way time:   $memory_ratio (target 0.25: $(verdict "$memory_ratio" 0.25))"
echo "merge path / Unix way time:  $merge_ratio (target 0.50: $(verdict "$merge_ratio" 0.50))"
echo "in-memory peak / sort-key line bytes ($((sort_key_bytes / 1048576)) MB): $bytes_ratio" \
     "(target below 3: $(verdict "$bytes_ratio" 2.9999))"

# The same two files gzipped: reading them must cost no more than zcat of both plus the plain
# run, and give the same key sets.
if [ "$(cat gzip.stamp 2>/dev/null)" != "$stamp" ]; then
  echo "Compressing the two files with gzip in $work ..."
  gzip -6 -c file1.txt > file1.txt.gz
  gzip -6 -c file2.txt > file2.txt.gz
  echo "$stamp" > gzip.stamp
fi
measure zcat bash -c 'zcat ../file1.txt.gz > /dev/null && zcat ../file2.txt.gz > /dev/null'
zcat_s=$seconds
measure gzipped "$engine" ../file1.txt.gz ../file2.txt.gz '--fs=\t'
gzipped_s=$seconds gzipped_kb=$peak_kb
for f in "${key_files[@]}"; do
  if ! cmp -s "gzipped/$f" "memory/$f"; then
    echo "MISMATCH: gzipped/$f differs from the plain run's $f"
    status=1
  fi
done
gzip_budget=$(awk -v a="$zcat_s" -v b="$memory_s" 'BEGIN { printf "%.2f", a + b }')
gzip_ratio=$(ratio "$gzipped_s" "$gzip_budget")
echo
printf '%-34s %10s %12s\n' "gzipped inputs (2 x $records)" "wall s" "peak MB"
printf '%-34s %10s\n' "zcat of both" "$zcat_s"
printf '%-34s %10s %12d\n' "morvane, both files .gz" "$gzipped_s" "$((gzipped_kb / 1024))"
echo "gzipped / (zcat + plain run $gzip_budget s): $gzip_ratio (target 1: $(verdict "$gzip_ratio" 1))"

# A key set larger than the Engine holds in memory: 2 x KEYSET_RECORDS (default 4000000) lines
# "KEY f2 f3 f4" with about 0.99 x KEYSET_RECORDS distinct keys each, so that the default run
# writes chunk files and merges. Judged against the same Unix way on the same data, and on peak
# memory: the default budget (300 MB) plus the read buffers, twice the budget at 64 MB.
keyset_records=${KEYSET_RECORDS:-4000000}
keyset_stamp="$(sha1sum "$here/generate_keyset_data.py" | cut -c1-12)-$keyset_records"
if [ "$(cat keyset.stamp 2>/dev/null)" != "$keyset_stamp" ]; then
  echo "Generating 2 x $keyset_records lines of the large key set in $work ..."
  python3 "$here/generate_keyset_data.py" . "$keyset_records"
  echo "$keyset_stamp" > keyset.stamp
fi
sed -e 's/cut -f1 \.\.\/file\$n.txt/cut -d" " -f1 ..\/keys$n.txt/' unix_way.sh > unix_keyset.sh
measure keyset_unix bash ../unix_keyset.sh
keyset_unix_s=$seconds
measure keyset_default "$engine" ../keys1.txt ../keys2.txt
keyset_default_s=$seconds keyset_default_kb=$peak_kb
measure keyset_merge "$engine" ../keys1.txt ../keys2.txt --largefiles=64
keyset_merge_s=$seconds keyset_merge_kb=$peak_kb
for run in keyset_default keyset_merge; do
  for f in "${key_files[@]}"; do
    if ! tr -d '\r' < "$run/$f" | cmp -s - "keyset_unix/$f"; then
      echo "MISMATCH: $run/$f differs from the Unix way's $f"
      status=1
    fi
  done
done
rm -f keyset_unix/sorted?.txt
keyset_default_ratio=$(ratio "$keyset_default_s" "$keyset_unix_s")
keyset_merge_ratio=$(ratio "$keyset_merge_s" "$keyset_unix_s")
echo
printf '%-34s %10s %12s\n' "large key set (2 x $keyset_records lines)" "wall s" "peak MB"
printf '%-34s %10s\n' "sort/uniq/comm" "$keyset_unix_s"
printf '%-34s %10s %12d\n' "morvane, default options" "$keyset_default_s" "$((keyset_default_kb / 1024))"
printf '%-34s %10s %12d\n' "morvane, --largefiles=64" "$keyset_merge_s" "$((keyset_merge_kb / 1024))"
echo "default / Unix way time:     $keyset_default_ratio (target 0.30: $(verdict "$keyset_default_ratio" 0.30))"
echo "--largefiles=64 / Unix way:  $keyset_merge_ratio (target 0.35: $(verdict "$keyset_merge_ratio" 0.35))"
# The read buffers: a few blocks of 1 MB; 310 MB leaves room for them.
echo "default peak: $((keyset_default_kb / 1024)) MB (target 310 MB:" \
     "$(verdict "$keyset_default_kb" $((310 * 1024))))," \
     "--largefiles=64 peak: $((keyset_merge_kb / 1024)) MB (target below 128 MB:" \
     "$(verdict "$keyset_merge_kb" $((128 * 1024 - 1))))"

# The field difference report (--difa) on two CSV files of DIFA_ROWS rows (default 1000000)
# with the same ids, file 2's columns in another order and 1 % of rows with one field changed:
# every changed row must be reported. At --difa_level=1 every pair is written (about 1 GB).
difa_rows=${DIFA_ROWS:-1000000}
difa_stamp="$(sha1sum "$here/generate_difa_data.py" | cut -c1-12)-$difa_rows"
if [ "$(cat difa.stamp 2>/dev/null)" != "$difa_stamp" ]; then
  echo "Generating 2 x $difa_rows CSV rows in $work ..."
  python3 "$here/generate_difa_data.py" . "$difa_rows" > difa_changed.txt
  echo "$difa_stamp" > difa.stamp
fi
difa_args=(../difa1.csv ../difa2.csv --fs=, --header=1 --key=fname=id --difa=1)
measure difa0 "$engine" "${difa_args[@]}"
difa0_s=$seconds difa0_kb=$peak_kb
measure difa1 "$engine" "${difa_args[@]}" --difa_level=1
difa1_s=$seconds
rm -f difa1/differences_fields.txt
reported=$(grep -c '" is different:' difa0/differences_fields.txt || true)
if [ "$reported" != "$(cat difa_changed.txt)" ]; then
  echo "MISMATCH: the report holds $reported differing rows, the generator changed $(cat difa_changed.txt)"
  status=1
fi
echo
printf '%-34s %10s %12d\n' "morvane --difa=1 (2 x $difa_rows)" "$difa0_s" "$((difa0_kb / 1024))"
printf '%-34s %10s\n' "  the same, --difa_level=1" "$difa1_s"
difa_ratio=$(ratio "$difa1_s" "$difa0_s")
echo "--difa=1 time: $difa0_s s (target 2.2 s, half of DuckDB's join and compare by name:" \
     "$(verdict "$difa0_s" 2.2))"
echo "--difa_level=1 / level 0 time: $difa_ratio (target 3: $(verdict "$difa_ratio" 3))"

# Value differences (--diff) on the same files, every column but the id compared: every changed
# row must be reported once. The target is half of what DuckDB needs to join the two files and
# compare the columns, 4.4 to 6.3 s on the 2-core machine the project is measured on.
dif_columns=fname=name+fname=city+fname=amount+fname=date+fname=code+fname=flag+fname=note
measure diff "$engine" ../difa1.csv ../difa2.csv --fs=, --header=1 --key=fname=id --diff=1 \
  "--dif1=$dif_columns" "--dif2=$dif_columns"
diff_s=$seconds diff_kb=$peak_kb
diff_rows=$(($(cat diff/differences_file1.txt 2>/dev/null | wc -l) - 1))
diff_blocks=$(grep -c '^\*\*\* Differences file1 and file2 for key: ' diff/differences_values.txt || true)
if [ "$diff_rows" != "$(cat difa_changed.txt)" ] || [ "$diff_blocks" != "$diff_rows" ]; then
  echo "MISMATCH: --diff reported $diff_blocks blocks and $diff_rows rows, the generator changed $(cat difa_changed.txt)"
  status=1
fi
rm -f diff/differences_*.txt
printf '%-34s %10s %12d\n' "morvane --diff=1 (2 x $difa_rows)" "$diff_s" "$((diff_kb / 1024))"
echo "--diff=1 time: $diff_s s (target 2.2 s: $(verdict "$diff_s" 2.2))"

# The value and join files on CSV data.
echo
bash "$here/join_bench.sh" "$engine" || status=1
exit $status
