#!/usr/bin/env bash
# Runs the fuzz targets of a build folder one after the other, each for FUZZ_SECONDS seconds
# (default 60), starting from the committed seeds in fuzz/corpus/<target>/ and keeping what it
# finds in <build>/fuzz/corpus/<target>/. Crashes land in <build>/fuzz/artifacts/<target>/.
# Usage: fuzz/run_fuzz.sh BUILD_FOLDER [TARGET...]   (targets without the "fuzz_" prefix)
# FUZZ_ONCE=1 runs every target over its seeds once instead (a quick check). FUZZ_ARGS adds
# libFuzzer options, e.g. FUZZ_ARGS="-fork=1 -ignore_crashes=1" to go on after a crash.
set -euo pipefail
build=$(cd "${1:?usage: run_fuzz.sh BUILD_FOLDER [TARGET...]}" && pwd)  # absolute: the targets change folder
shift
here=$(cd "$(dirname "$0")" && pwd)
seconds=${FUZZ_SECONDS:-60}
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for program in "$build"/fuzz/fuzz_*; do
    [ -x "$program" ] && targets+=("$(basename "$program" | sed 's/^fuzz_//')")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build/fuzz" >&2; exit 1; }

status=0
for target in "${targets[@]}"; do
  program="$build/fuzz/fuzz_$target"
  seeds="$here/corpus/$target"
  corpus="$build/fuzz/corpus/$target"
  artifacts="$build/fuzz/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  options=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/" -print_final_stats=1)
  dict="$here/$target.dict"
  [ "$target" = engine_run ] && dict="$here/option_parser.dict"  # the same words
  [ -f "$dict" ] && options+=(-dict="$dict")
  # shellcheck disable=SC2206
  options+=(${FUZZ_ARGS:-})
  echo "=== fuzz_$target"
  if [ "${FUZZ_ONCE:-0}" = 1 ]; then
    "$program" "${options[@]}" -runs=0 "$seeds" || status=1
  else
    "$program" "${options[@]}" -max_total_time="$seconds" "$corpus" "$seeds" || status=1
  fi
done
exit $status
