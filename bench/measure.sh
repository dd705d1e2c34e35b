# The timing rule of make bench, sourced by its scripts.

# Runs a command REPEAT times (default 3), each in a fresh folder under /usr/bin/time; sets
# seconds and peak_kb from the fastest run. This machine's speed wanders between runs, and the
# same rule serves every contender.
measure() {
  local folder=$1
  shift
  local run s kb
  seconds=""
  for ((run = 0; run < ${REPEAT:-3}; run++)); do
    rm -rf "$folder"
    mkdir "$folder"
    (cd "$folder" && /usr/bin/time -f "%e %M" -o ../time.txt "$@" > stdout.txt) || true
    # The last line (a first line tells a non-zero exit status, which is the Engine's answer).
    read -r s kb < <(tail -n 1 time.txt)
    if [ -z "$seconds" ] || awk -v a="$s" -v b="$seconds" 'BEGIN { exit !(a < b) }'; then
      seconds=$s
      peak_kb=$kb
    fi
  done
}
