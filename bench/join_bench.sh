#!/usr/bin/env bash
# Measures the value and join files on two CSV files of ROWS rows (default 1,000,000) with one
# header line: --join=1 and --value=1 in memory and --join=1 on the merge path (--largefiles=16),
# beside the standard Unix way to get the same inner join (LC_ALL=C sort -s, join). Checks that
# the join lines agree with it as a set and that both paths give the same files.
#
#   bash bench/join_bench.sh build/morvane       (part of make bench)
# ROWS, REPEAT (runs of each command, the fastest counts; default 3) and BENCH_DIR may be set.
set -euo pipefail

engine=$(readlink -f "${1:?usage: join_bench.sh <morvane>}")
rows=${ROWS:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
work=${BENCH_DIR:-$(dirname "$engine")/bench-data}/join
mkdir -p "$work"
cd "$work"

stamp="$(sha1sum "$here/generate_join_data.py" | cut -c1-12)-$rows"
if [ "$(cat data.stamp 2>/dev/null)" != "$stamp" ]; then
  echo "Generating 2 x $rows CSV rows in $work ..."
  rm -f join1.csv join2.csv data.stamp
  python3 "$here/generate_join_data.py" . "$rows" > join_rows.txt
  echo "$stamp" > data.stamp
fi

source "$here/measure.sh"

cat > unix_join.sh <<'UNIX'
set -e
export LC_ALL=C
tail -n +2 ../join1.csv | sed 's/$/,joined/' | sort -s -t, -k1,1 > s1
tail -n +2 ../join2.csv | sort -s -t, -k1,1 > s2
join -t, -o 1.1,1.2,1.3,1.4,1.5,1.6,1.7,1.8,1.9,2.1,2.2,2.3,2.4,2.5,2.6,2.7,2.8 s1 s2 > joined.csv
UNIX

options=(--fs=, --header=1 --key=1)
joined=joined_key_both_in_file1_and_file2_values.csv
measure unix bash ../unix_join.sh
unix_s=$seconds unix_kb=$peak_kb
measure join "$engine" ../join1.csv ../join2.csv "${options[@]}" --join=1
join_s=$seconds join_kb=$peak_kb
measure value "$engine" ../join1.csv ../join2.csv "${options[@]}" --value=1
value_s=$seconds value_kb=$peak_kb
measure merge "$engine" ../join1.csv ../join2.csv "${options[@]}" --join=1 --largefiles=16
merge_s=$seconds merge_kb=$peak_kb

status=0
if ! tail -n +2 "join/$joined" | tr -d '\r' | sort | cmp -s - <(LC_ALL=C sort unix/joined.csv); then
  echo "MISMATCH: the join lines differ from the Unix way's"
  status=1
fi
if ! cmp -s "join/$joined" "merge/$joined"; then
  echo "MISMATCH: the join file of the merge path differs from the in-memory one"
  status=1
fi
lines=$(($(wc -l < "join/$joined") - 1))
if [ "$lines" != "$(cat join_rows.txt)" ]; then
  echo "MISMATCH: $lines join lines, $(cat join_rows.txt) expected"
  status=1
fi
[ $status -eq 0 ] && echo "Join lines agree: in memory, merge path and the Unix way ($lines lines)."

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "met" : "missed") }'; }
echo
printf '%-40s %10s %12s\n' "run (2 x $rows CSV rows, best of ${REPEAT:-3})" "wall s" "peak MB"
printf '%-40s %10s %12d\n' "sort -s/join" "$unix_s" "$((unix_kb / 1024))"
printf '%-40s %10s %12d\n' "morvane --join=1" "$join_s" "$((join_kb / 1024))"
printf '%-40s %10s %12d\n' "morvane --value=1" "$value_s" "$((value_kb / 1024))"
printf '%-40s %10s %12d\n' "morvane --join=1 --largefiles=16" "$merge_s" "$((merge_kb / 1024))"
echo
r=$(ratio "$join_s" "$unix_s")
echo "join in memory / Unix way time:   $r (target 0.60: $(verdict "$r" 0.60))"
r=$(ratio "$value_s" "$unix_s")
echo "values in memory / Unix way time: $r (target 0.40: $(verdict "$r" 0.40))"
r=$(ratio "$merge_s" "$unix_s")
echo "join, merge path / Unix way time: $r (target 1.00: $(verdict "$r" 1.00))"
exit $status
