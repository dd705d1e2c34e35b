#!/usr/bin/env bash
# Tests the Windows build under wine64: the host layer's unit tests (host_test.exe), then every
# end-to-end case of tests/e2e/cases against morvane.exe, run by the Linux-built case runner
# through wine64. The Wine prefix lives in the build folder; its first start creates it.
# Usage: scripts/test-windows.sh [build folder]   (default build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
jobs=${JOBS:-2}

export WINEPREFIX="$PWD/$build/wine" WINEDEBUG=-all WINEARCH=win64
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || { echo "test-windows: wine64 not found" >&2; exit 1; }

runner="$build/e2e_runner"
if [ ! -x "$runner" ] || [ tests/e2e/e2e_runner.cpp -nt "$runner" ]; then
  g++ -std=c++20 -O1 -Wall -Wextra -Werror tests/e2e/e2e_runner.cpp -o "$runner"
fi

# One Wine server for the whole run (a start per case would cost seconds); it goes at the end.
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== creating the Wine prefix $WINEPREFIX (once)"
  "$wine" wineboot --init >/dev/null 2>&1 || true
fi

echo "== host_test.exe"
"$wine" "$build/tests/host_test.exe" --gtest_brief=1

echo "== end-to-end cases against $build/morvane.exe"
logs="$build/e2e-logs"
rm -rf "$logs"
mkdir -p "$logs"
export runner wine logs engine="$PWD/$build/morvane.exe"
# Each case writes its log; the name of a failing case goes to the list.
# shellcheck disable=SC2016
printf '%s\n' tests/e2e/cases/*.case | xargs -P "$jobs" -I{} bash -c '
  name=$(basename "{}" .case)
  if "$runner" --launcher="$wine" "$engine" "{}" >"$logs/$name.log" 2>&1; then
    rm -f "$logs/$name.log"
  else
    echo "$name" >>"$logs/failed"
  fi'
total=$(find tests/e2e/cases -name '*.case' | wc -l)
if [ -s "$logs/failed" ]; then
  sort "$logs/failed" | while read -r name; do
    echo "---- FAIL $name"
    cat "$logs/$name.log"
  done
  echo "test-windows: $(wc -l <"$logs/failed") of $total cases failed (logs in $logs)"
  exit 1
fi
echo "test-windows: all $total cases passed"
