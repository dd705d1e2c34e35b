#!/usr/bin/env bash
# The Debian package on this machine: built with cpack, clean under `lintian --pedantic` (with
# the package's own overrides), installed with apt-get, the Engine run from the PATH on the
# installed examples, the window started through the launcher by an ordinary user under a
# virtual X server with Action! pressed (F9), the user's copy removed with the launcher's
# --remove-user-copy, then the package removed with dpkg -r, which leaves nothing of it.
# Needs root; skips (status 77) where it cannot run and never replaces a morvane package that
# was installed otherwise.
source "$(dirname "$0")/common.sh"
build=$(readlink -f "$1")
test_user=morvanetest

skip() {
  echo "SKIP: $*"
  exit 77
}
[ "$(id -u)" = 0 ] || skip "installing a package needs root"
for tool in dpkg apt-get cpack lintian xvfb-run xdotool runuser useradd flock; do
  command -v "$tool" >/dev/null || skip "$tool is not available"
done

# One package test at a time on this machine.
exec 9>/var/lock/morvane-package-test.lock
flock -w 900 9 || fail "another package test holds the lock"
if dpkg-query -W -f='${Status}' morvane 2>/dev/null | grep -q "ok installed"; then
  skip "a morvane package is already installed here; it is left alone"
fi

installed_by_us=0
created_user=0
gui_pid=
cleanup() {
  [ -n "$gui_pid" ] && kill "$gui_pid" 2>/dev/null
  [ "$installed_by_us" = 1 ] && apt-get purge -y -q morvane >"$work/purge.log" 2>&1
  [ "$created_user" = 1 ] && userdel -r "$test_user" 2>/dev/null
  rm -rf "$work"
}

note() { echo "$(date +%T) $*"; }
note "building the package"
(cd "$build" && cpack -G DEB -B "$work/pkg") >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/pkg/morvane_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "no package built: $(cat "$work/cpack.log")"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libre2 libqt6widgets6 libqt6gui6 libqt6core6 xdg-utils; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
# Every tag lintian knows, pedantic and experimental ones too; what the package overrides is
# justified in its override file, and an override that no longer matches is a tag of its own.
# (lintian's note that it runs as root goes to standard error.)
note "checking the package with lintian"
lintian --pedantic --display-info --display-experimental "$deb" >"$work/lintian.log" 2>"$work/lintian.err"
status=$?
[ "$status" = 0 ] && [ ! -s "$work/lintian.log" ] ||
  fail "lintian (status $status): $(cat "$work/lintian.log" "$work/lintian.err")"

chmod 755 "$work"
installed_by_us=1
note "installing $deb"
apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 "$deb" \
  >"$work/apt.log" 2>&1 || fail "apt-get install: $(tail -n 20 "$work/apt.log")"
[ "$(command -v morvane)" = /usr/bin/morvane ] || fail "morvane is not on the PATH"
[ -x /usr/bin/morvanegi ] || fail "no launcher"

note "running the Engine and the window"
# The Engine from the PATH, in a folder of its own.
mkdir "$work/run" && cd "$work/run" || fail "no run folder"
morvane /usr/lib/morvane/examples/names1.txt /usr/lib/morvane/examples/names2.txt '--fs=\t' \
  --key=fname=last_name --header=1 >out.txt 2>&1
status=$?
[ "$status" = 1 ] || fail "morvane: status $status: $(cat out.txt)"
expect_example_results "$work/run"
cd / || fail "cd /"

# An ordinary user starts the window as its desktop entry does, presses Action! and then Help.
# The desktop's PDF viewer is a stand-in that records what it was asked to open.
entry=/usr/share/applications/morvane.desktop
start=$(sed -n 's/^Exec="\(.*\)"$/\1/p' "$entry")
[ "$start" = /usr/bin/morvanegi ] || fail "the desktop entry starts: $(grep Exec "$entry")"
[ -f "/usr/share/icons/hicolor/scalable/apps/$(sed -n 's/^Icon=//p' "$entry").svg" ] ||
  fail "no icon for the desktop entry"
if ! id "$test_user" >/dev/null 2>&1; then
  useradd -m "$test_user" || fail "useradd $test_user"
  created_user=1
fi
home=$(getent passwd "$test_user" | cut -d: -f6)
user_folder=$home/.local/share/morvane
rm -rf "$user_folder"
mkdir -p "$work/desktop/applications" "$work/config" "$work/opened"
chown "$test_user" "$work/opened"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s/opened/files"\n' "$work" >"$work/viewer.sh"
printf '%s\n' "[Desktop Entry]" "Type=Application" "Name=viewer" "MimeType=application/pdf;" \
  "Exec=/bin/sh $work/viewer.sh %f" >"$work/desktop/applications/test-viewer.desktop"
printf '%s\n' "[Default Applications]" "application/pdf=test-viewer.desktop" \
  >"$work/config/mimeapps.list"
cat >"$work/press_action.sh" <<'DRIVER'
# Runs inside the virtual X server as the test user: start, wait for the window, press F9,
# wait for the run's captured text, click Help (its place in the window at 96 dpi), wait for
# the viewer, close. Arguments: the user's program folder, the viewer's record folder, the
# program the desktop entry starts.
"$3" __debug__ &
gui=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name "morvane command line tool GUI" |
  head -n1)
[ -n "$window" ] || { echo "no window"; kill "$gui"; exit 1; }
# wait_for <seconds> <test...>: polls the test once a second.
wait_for() {
  n=$1
  shift
  while [ "$n" -gt 0 ]; do
    "$@" && return 0
    sleep 1
    n=$((n - 1))
  done
  return 1
}
run_done() { grep -q -e "successfully processed" -e "ERROR" "$1/morvaneGI_result.txt" 2>/dev/null; }
# A key or a click that arrives while the window is still settling is pressed again.
for _ in 1 2 3; do
  xdotool windowfocus --sync "$window" key F9
  wait_for 20 run_done "$1" && break
done
sleep 1
for _ in 1 2 3; do
  xdotool mousemove --window "$window" 326 236 click 1
  wait_for 10 test -s "$2/files" && break
done
kill "$gui"
wait "$gui" 2>/dev/null
exit 0
DRIVER
chmod 644 "$work/press_action.sh"
timeout 180 runuser -u "$test_user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 \
  XDG_CONFIG_HOME="$work/config" XDG_DATA_DIRS="$work/desktop:/usr/local/share:/usr/share" \
  xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" sh "$work/press_action.sh" "$user_folder" \
  "$work/opened" "$start" \
  >"$work/gui.log" 2>&1 || fail "window run: $(cat "$work/gui.log")"

[ -x "$user_folder/morvaneGI" ] || fail "the launcher made no program folder: $(cat "$work/gui.log")"
[ "$(stat -c %U "$user_folder/morvaneGI")" = "$test_user" ] || fail "the copy is not the user's"
[ -f "$user_folder/morvaneGI_execute.sh" ] || fail "no run script: $(cat "$work/gui.log")"
grep -q "successfully processed" "$user_folder/morvaneGI_result.txt" ||
  fail "Action! did not run the Engine: $(cat "$user_folder/morvaneGI_result.txt" "$work/gui.log")"
expect_example_results "$user_folder"
[ "$(head -n1 "$work/opened/files" 2>/dev/null)" = "$user_folder/morvane_readme.pdf" ] ||
  fail "Help opened: $(cat "$work/opened/files" 2>/dev/null) $(cat "$work/gui.log")"
# Nothing was written into the installed folder.
dpkg -V morvane >"$work/verify.log" 2>&1 && [ ! -s "$work/verify.log" ] ||
  fail "installed files changed: $(cat "$work/verify.log")"
[ "$(ls -A /usr/lib/morvane | sort | tr '\n' ' ')" = ".morvane_manifest examples morvane morvaneGI morvane_readme.pdf " ] ||
  fail "installed folder holds: $(ls -A /usr/lib/morvane)"
# The documentation folder's links reach the manual and the examples.
cmp -s /usr/share/doc/morvane/morvane_readme.pdf /usr/lib/morvane/morvane_readme.pdf &&
  cmp -s /usr/share/doc/morvane/examples/names1.txt /usr/lib/morvane/examples/names1.txt ||
  fail "the links in /usr/share/doc/morvane: $(ls -l /usr/share/doc/morvane)"
man -w morvanegi >/dev/null 2>&1 || fail "man finds no page for morvanegi"

# The user removes the copy: the Engine's result files of the window's run stay, every shipped
# file and the window's run files go.
note "removing the user's copy"
runuser -u "$test_user" -- env -i HOME="$home" PATH=/usr/bin:/bin morvanegi --remove-user-copy \
  >"$work/remove.log" 2>&1 || fail "morvanegi --remove-user-copy: $(cat "$work/remove.log")"
expect_example_results "$user_folder"
for name in morvane morvaneGI morvane_readme.pdf examples .morvane_manifest morvaneGI_execute.sh \
  morvaneGI_result.txt; do
  [ ! -e "$user_folder/$name" ] || fail "$name is left in the user's copy: $(cat "$work/remove.log")"
done
grep -q "^  only_in_file1.txt\$" "$work/remove.log" || fail "the kept files are not listed: $(cat "$work/remove.log")"

# dpkg -r leaves nothing: no file of the package, none of its folders unless another package
# owns it too, no record in dpkg's database.
note "removing the package"
dpkg -L morvane >"$work/files.list" 2>&1 || fail "dpkg -L: $(cat "$work/files.list")"
dpkg -r morvane >"$work/remove-package.log" 2>&1 || fail "dpkg -r: $(cat "$work/remove-package.log")"
installed_by_us=0
status=$(dpkg-query -W -f='${db:Status-Status}' morvane 2>/dev/null)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "after dpkg -r the package is: $status"
while IFS= read -r path; do
  [ "$path" = /. ] && continue
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    dpkg -S "$path" >/dev/null 2>&1 || fail "dpkg -r left the folder $path: $(ls -A "$path")"
  elif [ -e "$path" ] || [ -L "$path" ]; then
    fail "dpkg -r left $path"
  fi
done <"$work/files.list"
[ -z "$(ls /var/lib/dpkg/info/morvane.* /var/lib/dpkg/info/morvane:* 2>/dev/null)" ] ||
  fail "dpkg keeps: $(ls /var/lib/dpkg/info/morvane.* /var/lib/dpkg/info/morvane:* 2>/dev/null)"
echo "package: all checks passed"
