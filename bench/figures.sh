#!/usr/bin/env bash
# The speed figures of the README and the manual: the Engine against the coreutils way on the
# same generated data, each pinned with taskset to 1, 2, 4 and all CPUs (the counts this machine
# has), the fastest of REPEAT runs, with the outputs checked against each other. Prints a Markdown
# table headed by the machine, the date and the command; with --write it also replaces the table
# between the "figures:begin" and "figures:end" marks in README.md and docs/manual.md (only when
# every output agreed).
#
#   bash bench/figures.sh build/morvane [--write]       (make figures)
#
# Workloads: the key comparison of two files of RECORDS (default 4000000) unsorted records
# (bench/generate_data.py) in memory and on the merge path (--largefiles=64), against cut, sort,
# uniq and comm; the inner join of two CSV files of RECORDS/4 rows (bench/generate_join_data.py)
# against sort -s and join. DuckDB is timed beside them when a duckdb command is on the PATH.
# The Engine gets MORVANE_THREADS=<CPUs> in its environment. REPEAT (default 3), CPUS (the counts
# to run, default "1 2 4 all") and BENCH_DIR (default: bench-data beside the Engine, shared with
# make bench, so the data is made once) may be set.
set -euo pipefail

usage="usage: figures.sh <morvane> [--write]"
engine_arg=${1:?$usage}
write=0
case $# in
  1) ;;
  2) [ "$2" = --write ] || { echo "$usage" >&2; exit 2; }; write=1 ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
engine=$(readlink -f "$engine_arg")
[ -x "$engine" ] || { echo "figures.sh: $engine_arg is no program" >&2; exit 2; }
records=${RECORDS:-4000000}
join_rows=$((records / 4))
repeat=${REPEAT:-3}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
work=${BENCH_DIR:-$(dirname "$engine")/bench-data}
if [ ! -x /usr/bin/time ] || ! command -v taskset >/dev/null; then
  echo "figures.sh: needs /usr/bin/time (Debian package time; make deps installs it) and taskset" >&2
  exit 2
fi
duckdb=$(command -v duckdb || true)

# The CPUs this process may use, and the counts to run: 1, 2, 4 and all, those the machine has.
read -r -a allowed < <(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)))')
total=${#allowed[@]}
counts=()
for wanted in ${CPUS:-1 2 4 all}; do
  [ "$wanted" = all ] && wanted=$total
  [ "$wanted" -le "$total" ] || continue
  case " ${counts[*]:-} " in *" $wanted "*) ;; *) counts+=("$wanted") ;; esac
done
cpu_list() { local IFS=,; echo "${allowed[*]:0:$1}"; }

mkdir -p "$work/join"
source "$here/measure.sh"

# The data, made once per generator version and size (the stamps are make bench's).
cd "$work"
stamp="$(sha1sum "$here/generate_data.py" | cut -c1-12)-$records"
if [ "$(cat data.stamp 2>/dev/null)" != "$stamp" ]; then
  echo "Generating 2 x $records records in $work ..." >&2
  rm -f file1.txt file2.txt data.stamp
  python3 "$here/generate_data.py" . "$records" > sort_key_bytes.txt
  echo "$stamp" > data.stamp
fi
cd "$work/join"
join_stamp="$(sha1sum "$here/generate_join_data.py" | cut -c1-12)-$join_rows"
if [ "$(cat data.stamp 2>/dev/null)" != "$join_stamp" ]; then
  echo "Generating 2 x $join_rows CSV rows in $work/join ..." >&2
  rm -f join1.csv join2.csv data.stamp
  python3 "$here/generate_join_data.py" . "$join_rows" > join_rows.txt
  echo "$join_stamp" > data.stamp
fi

# The coreutils way to the same key files and join lines.
cat > "$work/figures_keys.sh" <<'EOF'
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
rm sorted1.txt sorted2.txt keys1.txt keys2.txt
EOF
cat > "$work/join/figures_join.sh" <<'EOF'
set -e
export LC_ALL=C
tail -n +2 ../join1.csv | sed 's/$/,joined/' | sort -s -t, -k1,1 > s1
tail -n +2 ../join2.csv | sort -s -t, -k1,1 > s2
join -t, -o 1.1,1.2,1.3,1.4,1.5,1.6,1.7,1.8,1.9,2.1,2.2,2.3,2.4,2.5,2.6,2.7,2.8 s1 s2 > joined.csv
rm s1 s2
EOF
# The same with DuckDB: the key files as the manual's queries make them, and the join lines.
duckdb_keys() {
  local source="read_csv('../file%s.txt', delim = '\t', header = false, quote = '', escape = '',
    auto_detect = false, columns = {'k': 'VARCHAR', 'f2': 'VARCHAR', 'f3': 'VARCHAR'})"
  cat <<EOF
SET threads = $1;
CREATE TABLE k1 AS SELECT k AS key, count(*) AS n FROM ${source//%s/1} GROUP BY 1;
CREATE TABLE k2 AS SELECT k AS key, count(*) AS n FROM ${source//%s/2} GROUP BY 1;
CREATE TABLE cmp AS SELECT coalesce(k1.key, k2.key) AS key, k1.n AS n1, k2.n AS n2
  FROM k1 FULL OUTER JOIN k2 ON k1.key = k2.key;
COPY (SELECT key FROM cmp WHERE n1 IS NOT NULL AND n2 IS NOT NULL ORDER BY key)
  TO 'file1_and_file2.txt' (HEADER false);
COPY (SELECT key FROM cmp WHERE n2 IS NULL ORDER BY key) TO 'only_in_file1.txt' (HEADER false);
COPY (SELECT key FROM cmp WHERE n1 IS NULL ORDER BY key) TO 'only_in_file2.txt' (HEADER false);
COPY (SELECT key FROM cmp WHERE n1 > 1 ORDER BY key) TO 'key_file1_duplicates.txt' (HEADER false);
COPY (SELECT key FROM cmp WHERE n2 > 1 ORDER BY key) TO 'key_file2_duplicates.txt' (HEADER false);
EOF
}
duckdb_join() {
  # Each row read whole (no field holds a comma or a quote), the id its first field.
  local source="read_csv('../join%s.csv', delim = '|', header = true, quote = '', escape = '',
    auto_detect = false, columns = {'line': 'VARCHAR'})"
  cat <<EOF
SET threads = $1;
CREATE VIEW f1 AS SELECT line, split_part(line, ',', 1) AS id FROM ${source//%s/1};
CREATE VIEW f2 AS SELECT line, split_part(line, ',', 1) AS id FROM ${source//%s/2};
COPY (SELECT a.line || ',joined,' || b.line FROM f1 a JOIN f2 b ON a.id = b.id)
  TO 'joined.csv' (FORMAT csv, HEADER false, QUOTE '', ESCAPE '');
EOF
}

key_files=(file1_and_file2.txt only_in_file1.txt only_in_file2.txt key_file1_duplicates.txt
           key_file2_duplicates.txt)
joined=joined_key_both_in_file1_and_file2_values.csv
status=0
mismatch() { echo "MISMATCH: $*" >&2; status=1; }
# The files of run folder $1 equal those of the coreutils run $2 (line ends aside; a file that
# one side does not write holds nothing).
same_key_files() {
  local f
  for f in "${key_files[@]}"; do
    if ! cmp -s <(tr -d '\r' 2>/dev/null < "$1/$f") <(cat 2>/dev/null < "$2/$f"); then
      mismatch "$1/$f differs from $2/$f"
    fi
  done
}
same_join_lines() {
  if ! cmp -s <(tail -n +"$3" "$1" | tr -d '\r' | LC_ALL=C sort) <(LC_ALL=C sort "$2"); then
    mismatch "the join lines of $1 differ from $2"
  fi
}

load_before=$(cut -d" " -f1 /proc/loadavg)
# The rows, by workload and then CPU count:
# <workload> <CPUs> <coreutils s> <kB> <morvane s> <kB> [<DuckDB s> <kB>]
declare -A rows_of=([keys]="" [keys_merge]="" [join]="")
row() { rows_of[$1]+="$*"$'\n'; }
for n in "${counts[@]}"; do
  pin=(taskset -c "$(cpu_list "$n")")
  echo "== $n CPU(s): $(cpu_list "$n")" >&2
  cd "$work"
  measure fig_keys_coreutils "${pin[@]}" bash ../figures_keys.sh
  unix_s=$seconds unix_kb=$peak_kb
  measure fig_keys_memory env MORVANE_THREADS="$n" "${pin[@]}" "$engine" ../file1.txt ../file2.txt '--fs=\t'
  memory_s=$seconds memory_kb=$peak_kb
  measure fig_keys_merge env MORVANE_THREADS="$n" "${pin[@]}" "$engine" ../file1.txt ../file2.txt '--fs=\t' --largefiles=64
  merge_s=$seconds merge_kb=$peak_kb
  same_key_files fig_keys_memory fig_keys_coreutils
  same_key_files fig_keys_merge fig_keys_coreutils
  duck=()
  if [ -n "$duckdb" ]; then
    measure fig_keys_duckdb "${pin[@]}" "$duckdb" -c "$(duckdb_keys "$n")"
    duck=("$seconds" "$peak_kb")
    same_key_files fig_keys_duckdb fig_keys_coreutils
  fi
  row keys "$n" "$unix_s" "$unix_kb" "$memory_s" "$memory_kb" "${duck[@]}"
  row keys_merge "$n" "$unix_s" "$unix_kb" "$merge_s" "$merge_kb"

  cd "$work/join"
  measure fig_join_coreutils "${pin[@]}" bash ../figures_join.sh
  unix_s=$seconds unix_kb=$peak_kb
  measure fig_join_morvane env MORVANE_THREADS="$n" "${pin[@]}" "$engine" ../join1.csv ../join2.csv --fs=, --header=1 --key=1 --join=1
  join_s=$seconds join_kb=$peak_kb
  same_join_lines "fig_join_morvane/$joined" fig_join_coreutils/joined.csv 2
  if [ "$(($(wc -l < "fig_join_morvane/$joined") - 1))" != "$(cat join_rows.txt)" ]; then
    mismatch "fig_join_morvane/$joined holds not the $(cat join_rows.txt) join lines expected"
  fi
  duck=()
  if [ -n "$duckdb" ]; then
    measure fig_join_duckdb "${pin[@]}" "$duckdb" -c "$(duckdb_join "$n")"
    duck=("$seconds" "$peak_kb")
    same_join_lines fig_join_duckdb/joined.csv fig_join_coreutils/joined.csv 1
  fi
  row join "$n" "$unix_s" "$unix_kb" "$join_s" "$join_kb" "${duck[@]}"
done
load_after=$(cut -d" " -f1 /proc/loadavg)

# The table.
number() { sed ':a; s/\B[0-9]\{3\}\>/,&/; ta' <<<"$1"; }
declare -A workload=(
  [keys]="Keys, 2 x $(number "$records") records"
  [keys_merge]="Keys, merge path (\`--largefiles=64\`)"
  [join]="Inner join, 2 x $(number "$join_rows") CSV rows (\`--join=1\`)")
model=$(sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo | head -n 1)
memory_gb=$(awk '/^MemTotal:/ { printf "%.0f", $2 / 1048576 }' /proc/meminfo)
settings=""
[ "$records" != 4000000 ] && settings+="RECORDS=$records "
[ "$repeat" != 3 ] && settings+="REPEAT=$repeat "
[ -n "${CPUS:-}" ] && settings+="CPUS=\"$CPUS\" "
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mb() { echo $(($1 / 1024)); }
if awk -v l="$load_before" 'BEGIN { exit !(l >= 0.5) }'; then
  machine_load="The machine was shared with other jobs (load average $load_before before the run, $load_after at its end), so the times are noisy."
else
  machine_load="The machine was otherwise idle (load average $load_before before the run, $load_after at its end)."
fi
outputs="The outputs were checked against each other."
[ $status -eq 0 ] || outputs="THE OUTPUTS DISAGREE: these figures compare runs that gave different results."
table() {
  local runs="the fastest of $repeat runs"
  [ "$repeat" = 1 ] && runs="from one run"
  fmt -w 100 <<EOF
Measured on $(date -u +%Y-%m-%d) with \`${settings}bench/figures.sh $engine_arg\` on ${model:-an unknown CPU}, $(nproc) cores (\`nproc\`), $memory_gb GB of memory. $machine_load Each time is $runs, pinned with \`taskset\` to the CPUs given (the Engine also gets \`MORVANE_THREADS\` set to their number); the ratios compare two runs on the same CPUs in this one run of the script. Peak memory is that of the largest single process (GNU \`time\`). $outputs
EOF
  echo
  local head="| Workload | CPUs | coreutils s | coreutils MB | morvane s | morvane MB | morvane / coreutils |"
  local rule="|---|---|---|---|---|---|---|"
  if [ -n "$duckdb" ]; then
    head+=" DuckDB s | DuckDB MB | DuckDB / coreutils |"
    rule+="---|---|---|"
  fi
  echo "$head"
  echo "$rule"
  local line name cpus us ukb ms mkb ds dkb out
  while read -r name cpus us ukb ms mkb ds dkb; do
    [ -n "$name" ] || continue
    out="| ${workload[$name]} | $cpus | $us | $(mb "$ukb") | $ms | $(mb "$mkb") | $(ratio "$ms" "$us") |"
    if [ -n "$duckdb" ] && [ -n "$ds" ]; then
      out+=" $ds | $(mb "$dkb") | $(ratio "$ds" "$us") |"
    elif [ -n "$duckdb" ]; then
      out+=" | | |"
    fi
    echo "$out"
  done <<<"${rows_of[keys]}${rows_of[keys_merge]}${rows_of[join]}"
}
table | tee "$work/figures.md"

if [ $status -ne 0 ]; then
  echo "figures.sh: the outputs disagree; nothing written" >&2
  exit 1
fi
if [ $write -eq 1 ]; then
  for document in "$root/README.md" "$root/docs/manual.md"; do
    python3 - "$document" "$work/figures.md" <<'EOF'
import sys
document, table = sys.argv[1], open(sys.argv[2], encoding="utf-8").read()
text = open(document, encoding="utf-8").read()
begin, end = "<!-- figures:begin -->\n", "<!-- figures:end -->"
if text.count(begin) != 1 or text.count(end) != 1 or text.index(begin) > text.index(end):
    sys.exit(f"figures.sh: {document} needs one {begin.strip()} ... {end} block")
head, rest = text.split(begin)
# A blank line ends the table before the closing mark.
open(document, "w", encoding="utf-8").write(head + begin + table + "\n" + end + rest.split(end, 1)[1])
EOF
    echo "figures.sh: the table is in $document" >&2
  done
fi
