#!/usr/bin/env bash
# Two inputs of about 5 GB each on the merge path with the default budget, against the Unix
# way (LC_ALL=C cut | sort, uniq, uniq -d, comm) on the same data. The files are written by
# bench/gen_large.cpp ("KEY f2 f3 f4", 12-character keys, 1 % repeated keys, 75 % of the
# distinct keys in both) and deleted afterwards. Checks that the key files agree, the peak memory
# (below twice the 300 MB budget) and the time (at most 0.75 times the Unix way).
#
#   bash bench/bench_large.sh build/morvane           (make bench-large; takes a while)
# LINES (default 54000000 per file), FIELD_WIDTH (default 28: lines of about 94 bytes) and
# BENCH_DIR (default: bench-large beside the Engine) may be set. Needs about 1.5 times the two
# inputs' size free on that disk (16 GB).
set -euo pipefail

engine=$(readlink -f "${1:?usage: bench_large.sh <morvane>}")
lines=${LINES:-54000000}
width=${FIELD_WIDTH:-28}
here=$(cd "$(dirname "$0")" && pwd)
work=${BENCH_DIR:-$(dirname "$engine")/bench-large}
mkdir -p "$work"
cd "$work"
trap 'rm -f "$work/file1.txt" "$work/file2.txt"; rm -rf "$work/unix" "$work/engine"' EXIT

if [ ! -x /usr/bin/time ]; then
  echo "bench_large.sh: /usr/bin/time is missing (Debian package \"time\"; make deps installs it)" >&2
  exit 2
fi
# The two inputs (lines of about 3 x width + 7 bytes) and half as much again for the sorted
# keys and the chunk files.
need_kb=$((lines * (3 * width + 7) * 3 / 1024))
free_kb=$(df -Pk . | awk 'NR == 2 { print $4 }')
if [ "$free_kb" -lt "$need_kb" ]; then
  echo "bench_large.sh: $((free_kb / 1048576)) GB free in $work, about $((need_kb / 1048576)) GB needed" >&2
  exit 2
fi

g++ -O2 -std=c++17 -o gen_large "$here/gen_large.cpp"
echo "Generating 2 x $lines lines in $work ..."
start=$(date +%s.%N)
./gen_large file1.txt file2.txt "$lines" "$width"
echo "generated $(du -ch file1.txt file2.txt | tail -n 1 | cut -f1) in" \
     "$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.0f", e - s }') s"

cat > unix_way.sh <<'EOF'
set -e
export LC_ALL=C
for n in 1 2; do
  cut -d" " -f1 ../file$n.txt | sort > sorted$n.txt
  uniq sorted$n.txt > keys$n.txt
  uniq -d sorted$n.txt > key_file${n}_duplicates.txt
  rm sorted$n.txt
done
comm -12 keys1.txt keys2.txt > file1_and_file2.txt
comm -23 keys1.txt keys2.txt > only_in_file1.txt
comm -13 keys1.txt keys2.txt > only_in_file2.txt
rm keys1.txt keys2.txt
EOF

# Runs a command once in folder $1 under /usr/bin/time; sets seconds and peak_kb.
measure() {
  local folder=$1
  shift
  rm -rf "$folder"
  mkdir "$folder"
  local load_before
  load_before=$(cut -d" " -f1 /proc/loadavg)
  (cd "$folder" && /usr/bin/time -f "%e %M" -o ../time.txt "$@" > stdout.txt) || true
  read -r seconds peak_kb < <(tail -n 1 time.txt)
  # The machine may be shared: its load tells how far the figure can be trusted.
  echo "$folder: $seconds s, load average $load_before before, $(cut -d" " -f1 /proc/loadavg) after"
}

measure unix bash ../unix_way.sh
unix_s=$seconds
measure engine "$engine" ../file1.txt ../file2.txt
engine_s=$seconds engine_kb=$peak_kb

status=0
for f in file1_and_file2.txt only_in_file1.txt only_in_file2.txt key_file1_duplicates.txt \
         key_file2_duplicates.txt; do
  if ! tr -d '\r' < "engine/$f" | cmp -s - "unix/$f"; then
    echo "MISMATCH: $f differs from the Unix way's"
    status=1
  fi
done
[ $status -eq 0 ] && echo "Key files agree with the Unix way (5 files, $(wc -l < unix/file1_and_file2.txt) keys in both)."
grep -q "^Key files:" engine/stdout.txt || { echo "the Engine's run failed:"; cat engine/stdout.txt; status=1; }

ratio=$(awk -v a="$engine_s" -v b="$unix_s" 'BEGIN { printf "%.2f", a / b }')
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "met" : "missed") }'; }
echo
printf '%-40s %10s %12s\n' "run (2 x $lines lines)" "wall s" "peak MB"
# (/usr/bin/time sees the shell of the pipeline, not sort: no peak memory for this row.)
printf '%-40s %10s %12s\n' "cut | sort / uniq / comm" "$unix_s" "-"
printf '%-40s %10s %12d\n' "morvane, default options" "$engine_s" "$((engine_kb / 1024))"
echo "morvane / Unix way time: $ratio (target 0.75: $(verdict "$ratio" 0.75))"
echo "morvane peak: $((engine_kb / 1024)) MB (target below 600 MB:" \
     "$(verdict "$engine_kb" $((600 * 1024 - 1))))"
exit $status
