#!/usr/bin/env bash
# Host faults in every phase of a run. Each fault must end the run with exactly one line
# "morvane: fatal error: ..." on standard error that names the file and the reason, exit status
# 2, and nothing left in the folder but the inputs: no result file that looks complete, no
# chunk or intermediate file.
#
# The inputs make each phase's file the first one to outgrow the limit: short keys, records
# of about 115 bytes, so the chunk files (budget 1 MB) are larger than the key files, the
# merged pieces larger than the chunks of a 200,000-byte budget, and the value, join and
# difference files and the field report larger than all of them.
source "$(dirname "$0")/common.sh"

make_records

# phase | options | limits in KB: the file-size limit, and after ":" the size of the small disk
# when it differs | the file the failure must name (a pattern for grep -E)
phases=(
  "key files||256|^(file1_and_file2|only_in_file[12]|key_file[12]_duplicates)\.txt$"
  "chunk files|--largefiles=1|1024|^\\\$[0-9]+mergekey1tmp\.1\\\$$"
  "merge|--largefiles=200000b|1024:6144|^\\\$[0-9]+mergekey1tmp\.[1-9][0-9]+\\\$$"
  "value files|--value=1|2048:4096|_values(_file[12])?\.txt$"
  "value files, merge path|--value=1 --largefiles=1|3072:12288|_values(_file[12])?\.txt$"
  "join file|--join=1|4096|^joined_key_both_in_file1_and_file2_values\.txt$"
  "join file, merge path|--join=1 --largefiles=1|4096:12288|^joined_key_both_in_file1_and_file2_values\.txt$"
  "differences|--diff=1 --dif1=3 --dif2=3|2048:4096|^differences_(file[12]|values)\.txt$"
  "differences, merge path|--diff=1 --dif1=3 --dif2=3 --largefiles=1|3072:12288|^differences_(file[12]|values)\.txt$"
  "field report|--difa=1 --header=1|4096|^differences_fields\.txt$"
  "field report, merge path|--difa=1 --header=1 --largefiles=1|4096:12288|^differences_fields\.txt$"
)

# Checks the run just made in folder $1: status $2, one fatal line naming a file that matches
# $3 and the reason $4, and only the inputs left.
check_failure() {
  local folder=$1 status=$2 file_pattern=$3 reason=$4 line file
  [ "$status" -eq 2 ] || fail "$case: exit status $status, expected 2 ($(cat err.txt))"
  [ "$(wc -l < err.txt)" -eq 1 ] || fail "$case: standard error: $(cat err.txt)"
  line=$(tr -d '\r' < err.txt)
  [[ "$line" == "morvane: fatal error: "*": $reason" ]] || fail "$case: standard error: $line"
  file=${line#morvane: fatal error: cannot }
  file=${file#write }
  file=${file#open }
  file=${file%: $reason}
  file=${file% for *}
  grep -q -E "$file_pattern" <<<"$file" || fail "$case: the failure names $file"
  check_left "$folder"
}

check_left() {
  local left
  left=$(cd "$1" && ls -A | grep -v -x -e a.txt -e b.txt -e out.txt -e err.txt -e disk -e readonly || true)
  [ -z "$left" ] || fail "$case: left behind: $left"
}

can_mount=0
if [ "$(id -u)" -eq 0 ] && mkdir disk && mount -t tmpfs -o size=64k tmpfs disk 2>/dev/null; then
  umount disk
  can_mount=1
else
  echo "note: not root or no tmpfs here: the full-disk and read-only cases are skipped"
fi

for row in "${phases[@]}"; do
  IFS='|' read -r phase options limits file_pattern <<<"$row"
  file_limit=${limits%%:*}
  disk_limit=${limits##*:}

  case="$phase, file-size limit"
  (ulimit -f "$file_limit"; exec "$engine" a.txt b.txt $options > out.txt 2> err.txt)
  check_failure . $? "$file_pattern" "File too large"

  [ $can_mount -eq 1 ] || continue
  case="$phase, full disk"
  mount -t tmpfs -o "size=${disk_limit}k" tmpfs disk || fail "cannot mount a tmpfs"
  (cd disk && exec "$engine" ../a.txt ../b.txt $options > ../out.txt 2> ../err.txt)
  check_failure disk $? "$file_pattern" "No space left on device"
  umount disk
done

# A working folder without write permission: the run's first file cannot be created, in memory
# (a key file) and on the merge path (a chunk file). Root writes anywhere, so it gets a
# read-only mount instead.
mkdir -p readonly
for row in "||^(file1_and_file2|only_in_file[12]|key_file[12]_duplicates)\.txt$" "--largefiles=1||^\\\$[0-9]+mergekey1tmp\.1\\\$$"; do
  IFS='|' read -r options _ file_pattern <<<"$row"
  case="read-only folder $options"
  if [ $can_mount -eq 1 ]; then
    mount -t tmpfs -o size=1m,ro tmpfs readonly || fail "cannot mount a tmpfs"
    reason="Read-only file system"
  else
    chmod a-w readonly
    reason="Permission denied"
  fi
  (cd readonly && exec "$engine" ../a.txt ../b.txt $options > ../out.txt 2> ../err.txt)
  check_failure readonly $? "$file_pattern" "$reason"
  [ $can_mount -eq 1 ] && umount readonly
  chmod u+w readonly
done

# Too few file descriptors: for the run's first output, and for a merge of 14 chunks. Not under
# the sanitizers: their runtime needs descriptors of its own (it checks memory through a pipe)
# and reports a false fault without them.
[ -n "${MORVANE_SANITIZED:-}" ] && echo "note: the descriptor limits are left to the plain build"
for row in "-n 4|--largefiles=200000b|^\\\$[0-9]+mergekey1tmp\.1\\\$$" \
           "-n 8|--largefiles=200000b|^\\\$[0-9]+mergekey1tmp\.[0-9]+\\\$$" \
           "-n 6|--value=1 --join=1|\.txt$"; do
  [ -n "${MORVANE_SANITIZED:-}" ] && break
  IFS='|' read -r limit options file_pattern <<<"$row"
  case="ulimit $limit $options"
  # Only standard input, output and error go to the Engine (a test runner may leave others open).
  (
    exec > out.txt 2> err.txt
    for fd in /proc/$BASHPID/fd/*; do
      fd=${fd##*/}
      [ "$fd" -gt 2 ] && [ "$fd" -ne 255 ] && eval "exec $fd>&-"
    done
    ulimit $limit
    exec "$engine" a.txt b.txt $options
  )
  check_failure . $? "$file_pattern" "Too many open files"
done
# Address space running out at different points of a run (each limit stops a different phase,
# or none): the run either ends as usual or with the one line "memory exhausted" and nothing left.
# The plain build only: the sanitizers reserve address space of their own.
for options in "" "--largefiles=1" "--value=1 --join=1 --largefiles=1" "--difa=1 --header=1"; do
  [ -n "${MORVANE_SANITIZED:-}" ] && break
  for limit in 12000 20000 28000 36000 44000 52000; do
    case="ulimit -v $limit $options"
    (ulimit -v $limit; exec "$engine" a.txt b.txt $options > out.txt 2> err.txt)
    status=$?
    if [ $status -eq 1 ] && [ ! -s err.txt ]; then
      find . -maxdepth 1 -type f ! -name a.txt ! -name b.txt ! -name out.txt ! -name err.txt -delete
      continue
    fi
    [ $status -eq 2 ] || fail "$case: exit status $status ($(cat err.txt))"
    [ "$(cat err.txt)" = "$(printf 'morvane: fatal error: memory exhausted\r')" ] ||
      fail "$case: standard error: $(cat err.txt)"
    check_left .
  done
done

# Standard output on a full device: the summary cannot be printed, so the run's results go too.
case="standard output full"
"$engine" a.txt b.txt --value=1 > /dev/full 2> err.txt
check_failure . $? "^standard output$" "No space left on device"
echo ok
