#!/usr/bin/env bash
# Tests the Windows build under wine64: the host layer's unit tests (host_test.exe), every
# end-to-end case of tests/e2e/cases against morvane.exe, run by the Linux-built case runner
# through wine64, Ctrl+C during a run, the manual's commands in their cmd form (run by Wine's
# cmd.exe), and the window morvaneGI.exe (windows_window_test.exe) against morvane.exe and
# Wine's command processor in a virtual X server, which also saves a
# screenshot of the window after a run (<build>/screenshots). The Wine prefix lives in the build
# folder; its first start creates it.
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
wineserver -p 2>/dev/null || true  # may be running already
trap 'wineserver -k 2>/dev/null || true' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== creating the Wine prefix $WINEPREFIX (once)"
  "$wine" wineboot --init >/dev/null 2>&1 || true
fi

echo "== host_test.exe"
"$wine" "$build/tests/host_test.exe" --gtest_brief=1
# Wine gives a program a console only on a terminal: the console's width there (the console
# draws its text with escapes, so the log is shown only when the test fails).
echo "== host_test.exe on a terminal"
MORVANE_CONSOLE_TEST=1 script -q -e -c \
  "'$wine' '$build/tests/host_test.exe' --gtest_brief=1 --gtest_filter='HostWindowsTerminal.*'" \
  /dev/null >"$build/console-test.txt" 2>&1 || {
  cat -v "$build/console-test.txt"
  exit 1
}

echo "== end-to-end cases against $build/morvane.exe"
logs="$build/e2e-logs"
rm -rf "$logs"
mkdir -p "$logs"
export runner wine logs engine="$PWD/$build/morvane.exe"
# Each case writes its log; the name of a failing case goes to the list. Under load, Wine now and
# then fails to start a program at all (no output, no files); a case that fails is run once more,
# and the cases that passed only then are listed at the end with their first log kept.
# shellcheck disable=SC2016
printf '%s\n' tests/e2e/cases/*.case | xargs -P "$jobs" -I{} bash -c '
  name=$(basename "{}" .case)
  if "$runner" --launcher="$wine" "$engine" "{}" >"$logs/$name.log" 2>&1; then
    rm -f "$logs/$name.log"
  elif mv "$logs/$name.log" "$logs/$name.first.log" &&
    "$runner" --launcher="$wine" "$engine" "{}" >"$logs/$name.log" 2>&1; then
    rm -f "$logs/$name.log"
    echo "$name" >>"$logs/retried"
  else
    echo "$name" >>"$logs/failed"
  fi'
# Ctrl+C (Wine turns SIGINT into the console's Ctrl+C event) in the middle of a merge-path run:
# the temporary and result files go, and the status is that of an interrupted console program.
echo "== Ctrl+C during a run"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/morvane-interrupt.XXXXXX")
(
  cd "$scratch"
  seq 1 1500000 | sed 's/$/ x/' >a.txt
  seq 1 3 4500000 | sed 's/$/ y/' >b.txt
  "$wine" "$engine" a.txt b.txt --value=1 --largefiles=2 >stdout.txt 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do
    compgen -G '$*tmp.*$' >/dev/null && break
    sleep 0.1
  done
  kill -INT "$pid"
  status=0
  wait "$pid" || status=$?
  left=$(ls | grep -v -x -e a.txt -e b.txt -e stdout.txt || true)
  # 58 is the low byte of the Windows status of a program ended by Ctrl+C (0xC000013A).
  if [ "$status" != 58 ] || [ -n "$left" ]; then
    echo "FAIL interrupt: status $status, files left: ${left:-none}" >"$logs/interrupt.log"
    echo interrupt >>"$logs/failed"
  else
    echo "interrupted: status $status, no file left behind"
  fi
)
rm -rf "$scratch"
# The manual's commands in their cmd form, each run by Wine's cmd.exe against morvane.exe.
echo "== the manual's cmd examples"
if ! python3 docs/check_examples.py --wine="$wine" "$engine" docs/manual.md . >"$logs/manual.log" 2>&1; then
  echo manual >>"$logs/failed"
else
  cat "$logs/manual.log"
  rm -f "$logs/manual.log"
fi
# The window's tests start Wine's processes afresh inside the virtual X server, so that Wine's
# desktop there has a display; they run in the build folder, which holds morvane.exe and the
# examples that the program folders they make are given.
echo "== the window: windows_window_test.exe against morvane.exe and cmd.exe"
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
if [ ! -f "$build/morvaneGI.exe" ] || [ ! -f "$build/tests/windows_window_test.exe" ]; then
  echo "FAIL window: morvaneGI.exe or windows_window_test.exe was not built" >"$logs/window.log"
  echo window >>"$logs/failed"
else
  rm -rf "$build/screenshots"
  if (cd "$build" && MORVANE_ENGINE=morvane.exe MORVANE_SCREENSHOT_DIR=screenshots \
    xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
    bash -c '"$1" tests/windows_window_test.exe -o window-test.txt,txt; status=$?
      cat window-test.txt
      timeout 60 wineserver -w || wineserver -k; exit $status' \
    window "$wine") >"$logs/window.log" 2>&1; then
    grep -E '^Totals:' "$logs/window.log" || true
    rm -f "$logs/window.log"
  else
    echo window >>"$logs/failed"
  fi
fi
total=$(find tests/e2e/cases -name '*.case' | wc -l)
if [ -s "$logs/retried" ]; then
  sort "$logs/retried" | while read -r name; do
    echo "---- passed when run again: $name (first run: $logs/$name.first.log)"
    head -n 20 "$logs/$name.first.log"
  done
fi
if [ -s "$logs/failed" ]; then
  sort "$logs/failed" | while read -r name; do
    echo "---- FAIL $name"
    cat "$logs/$name.log"
  done
  echo "test-windows: $(wc -l <"$logs/failed") of $total cases failed (logs in $logs)"
  exit 1
fi
echo "test-windows: host_test.exe, all $total cases, the interrupt, the manual's cmd examples and the window passed"
