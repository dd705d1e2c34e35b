#!/usr/bin/env bash
# The install layout: `cmake --install` with DESTDIR and a prefix lays out the program folder,
# the documents and the compressed man pages, the Engine on the PATH runs in any folder, and the
# launcher gives each user a copy of the program folder, refreshed only when the installed files
# change and never touching the user's own files there; `morvanegi --remove-user-copy` removes
# the copy and nothing of the user's, and `make uninstall` removes every file and folder the
# installation laid.
source "$(dirname "$0")/common.sh"
build=$(readlink -f "$1")
source_dir=$(readlink -f "$(dirname "$0")/../..")
# The build folder keeps no record of this test's installations, also when a check fails.
cleanup() {
  grep -lrx -F -e "destination $work/stage/opt/mv" -e "destination $work/stage2/opt/mv" \
    "$build/install-records" 2>/dev/null | xargs -r rm -f
  rm -rf "$work"
}

DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/mv >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"
root=$work/stage/opt/mv
folder=$root/lib/morvane
shipped=(morvane morvaneGI morvane_readme.pdf examples/names1.txt examples/names2.txt)
docs=(copyright changelog.gz examples morvane_readme.pdf)
for name in "${shipped[@]/#/lib/morvane/}" lib/morvane/.morvane_manifest bin/morvane \
  bin/morvanegi share/applications/morvane.desktop share/icons/hicolor/scalable/apps/morvane.svg \
  share/man/man1/morvane.1.gz share/man/man1/morvanegi.1.gz "${docs[@]/#/share/doc/morvane/}" \
  share/lintian/overrides/morvane; do
  [ -e "$root/$name" ] || fail "$name is not installed"
done
# The documentation folder links to the documents of the program folder.
for name in examples morvane_readme.pdf; do
  [ "$(readlink -f "$root/share/doc/morvane/$name")" = "$(readlink -f "$folder/$name")" ] ||
    fail "share/doc/morvane/$name leads to $(readlink -f "$root/share/doc/morvane/$name")"
done
# The man pages are the sources, compressed; they, the changelog's latest entry and the Engine
# name one version.
version=$("$folder/morvane" --version | sed -n 's/.* Version \([0-9.]*\) .*/\1/p')
[ -n "$version" ] || fail "no version in: $("$folder/morvane" --version)"
for page in morvane.1 morvanegi.1; do
  zcat "$root/share/man/man1/$page.gz" | cmp -s - "$source_dir/docs/$page" ||
    fail "share/man/man1/$page.gz is not docs/$page"
  grep -q "^\.TH [A-Z]* 1 \"[0-9]*\" \"morvane $version\"" "$source_dir/docs/$page" ||
    fail "docs/$page: $(head -n1 "$source_dir/docs/$page"), the Engine is $version"
done
[ "$(zcat "$root/share/doc/morvane/changelog.gz" | head -n1)" = \
  "morvane ($version) unstable; urgency=medium" ] ||
  fail "the changelog begins: $(zcat "$root/share/doc/morvane/changelog.gz" | head -n1), the Engine is $version"
# CMake's install manifest lists the program folder's manifest too.
grep -qx /opt/mv/lib/morvane/.morvane_manifest "$build/install_manifest.txt" ||
  fail "install_manifest.txt lacks the program folder's manifest"
[ -x "$root/bin/morvanegi" ] && [ -x "$folder/morvane" ] && [ -x "$folder/morvaneGI" ] ||
  fail "programs are not executable"
[ "$(readlink "$root/bin/morvane")" = ../lib/morvane/morvane ] || fail "bin/morvane is no relative link"
# The desktop entry names the launcher where it ends up, not in the staging folder.
grep -qx 'Exec="/opt/mv/bin/morvanegi"' "$root/share/applications/morvane.desktop" ||
  fail "desktop entry: $(grep Exec "$root/share/applications/morvane.desktop")"
# The manifest covers exactly the shipped files, with their checksums.
(cd "$folder" && sha256sum --quiet -c .morvane_manifest) || fail "manifest checksums"
[ "$(cut -c67- "$folder/.morvane_manifest" | sort)" = "$(printf '%s\n' "${shipped[@]}" | sort)" ] ||
  fail "manifest names: $(cut -c67- "$folder/.morvane_manifest")"

# The Engine found on the PATH writes its results into the current folder.
mkdir "$work/run" && cd "$work/run" || fail "no run folder"
PATH="$root/bin:$PATH" morvane "$folder/examples/names1.txt" "$folder/examples/names2.txt" \
  '--fs=\t' --key=fname=last_name --header=1 >out.txt 2>&1
status=$?
[ "$status" = 1 ] || fail "morvane on the examples: status $status: $(cat out.txt)"
grep -q "successfully processed" out.txt || fail "no summary: $(cat out.txt)"
expect_example_results "$work/run"

# The launcher, with a stand-in for the window program that records where it ran and what it
# was given. The stand-in keeps the installed one's place in the manifest, as a real program
# would after an upgrade.
cat >"$folder/morvaneGI" <<'STUB'
#!/bin/sh
{ printf '%s\n' "$0"; printf '[%s]' "$@"; echo; } >>"$STUB_LOG"
STUB
export STUB_LOG=$work/stub.log
launch() { # launch <label> <expected folder> <environment...> -- <arguments...>
  local label=$1 expected=$2
  shift 2
  local -a env_args=()
  while [ "$1" != -- ]; do env_args+=("$1"); shift; done
  shift
  : >"$STUB_LOG"
  env -u XDG_DATA_HOME "${env_args[@]}" "$launcher" "$@" >"$work/launch.out" 2>&1 ||
    fail "$label: launcher failed: $(cat "$work/launch.out")"
  [ "$(head -n1 "$STUB_LOG")" = "$expected/morvaneGI" ] ||
    fail "$label: window program ran as $(head -n1 "$STUB_LOG"), not from $expected"
  for name in "${shipped[@]}" .morvane_manifest; do
    [ -f "$expected/$name" ] || fail "$label: $name not copied into $expected"
  done
}

launcher=$root/bin/morvanegi
home=$work/home
user_folder=$home/.local/share/morvane
launch "first start" "$user_folder" HOME="$home" -- __debug__ "a b" "it's" ""
[ "$(sed -n 2p "$STUB_LOG")" = "[__debug__][a b][it's][]" ] || fail "arguments: $(sed -n 2p "$STUB_LOG")"
for name in "${shipped[@]}"; do
  cmp -s "$folder/$name" "$user_folder/$name" || fail "first start: $name differs from the installed one"
done
[ -x "$user_folder/morvane" ] || fail "the copied Engine is not executable"

# Same installation: nothing is copied again, the user's files stay.
echo "user's own" >"$user_folder/morvane_readme.pdf"
echo "result" >"$user_folder/only_in_file1.txt"
launch "second start" "$user_folder" HOME="$home" --
[ "$(cat "$user_folder/morvane_readme.pdf")" = "user's own" ] || fail "second start copied again"

# A shipped file gone from the copy brings the shipped files back; the result file stays.
rm "$user_folder/examples/names2.txt"
launch "a shipped file missing" "$user_folder" HOME="$home" --
cmp -s "$folder/morvane_readme.pdf" "$user_folder/morvane_readme.pdf" || fail "not refreshed"
[ "$(cat "$user_folder/only_in_file1.txt")" = result ] || fail "the result file was touched"

# A new installation (a changed file, a changed manifest): the shipped files are refreshed,
# the result file stays.
echo "user's own" >"$user_folder/morvane_readme.pdf"
echo "new edition" >>"$folder/morvane_readme.pdf"
sum=$(sha256sum <"$folder/morvane_readme.pdf" | cut -d' ' -f1)
sed -i "s/^[0-9a-f]*  morvane_readme.pdf\$/$sum  morvane_readme.pdf/" "$folder/.morvane_manifest"
launch "after an upgrade" "$user_folder" HOME="$home" --
cmp -s "$folder/morvane_readme.pdf" "$user_folder/morvane_readme.pdf" || fail "not refreshed"
[ "$(cat "$user_folder/only_in_file1.txt")" = result ] || fail "the result file was touched"
[ -z "$(find "$user_folder" -name '*.new*')" ] || fail "temporary copies left behind"

# XDG_DATA_HOME decides the folder when it is absolute; a relative one is ignored. The launcher
# also works through a link to it, as from a folder on the user's PATH.
launch "XDG_DATA_HOME" "$work/xdg/morvane" HOME="$home" XDG_DATA_HOME="$work/xdg" --
ln -s "$root/bin/morvanegi" "$work/linked-launcher"
launcher=$work/linked-launcher
launch "relative XDG_DATA_HOME, linked launcher" "$user_folder" HOME="$home" XDG_DATA_HOME=rel/dir --
launcher=$root/bin/morvanegi

# A broken installation is reported, not started.
mv "$folder/.morvane_manifest" "$work/manifest.kept"
if HOME="$home" "$launcher" >"$work/launch.out" 2>&1; then fail "started without manifest"; fi
grep -q "morvanegi: .*manifest is missing" "$work/launch.out" || fail "message: $(cat "$work/launch.out")"

# --remove-user-copy removes the copy, also while the installed folder is broken: the shipped
# files, what an interrupted refresh left, the manifest and the window's run files go; the
# user's result file and saved batch file stay and are listed. The window does not start.
remove_copy() { # remove_copy <expected status> <environment...>
  local expected=$1
  shift
  : >"$STUB_LOG"
  env -u XDG_DATA_HOME "$@" "$launcher" --remove-user-copy >"$work/remove.out" 2>&1
  local status=$?
  [ "$status" = "$expected" ] || fail "--remove-user-copy: status $status: $(cat "$work/remove.out")"
  [ ! -s "$STUB_LOG" ] || fail "--remove-user-copy started the window"
}
touch "$user_folder/morvaneGI_execute.sh" "$user_folder/morvaneGI_result.txt" \
  "$user_folder/examples/names1.txt.new123"
echo "morvane names1.txt names2.txt --header=1" >"$user_folder/mine.sh"
remove_copy 0 HOME="$home"
[ "$(cd "$user_folder" && find . | LC_ALL=C sort | tr '\n' ' ')" = ". ./mine.sh ./only_in_file1.txt " ] ||
  fail "after --remove-user-copy the folder holds: $(cd "$user_folder" && find .)"
[ "$(cat "$user_folder/only_in_file1.txt")" = result ] || fail "the result file was touched"
[ "$(sed -n '2,$p' "$work/remove.out")" = "$(printf '  %s\n' mine.sh only_in_file1.txt)" ] ||
  fail "--remove-user-copy listed: $(cat "$work/remove.out")"
# Again: the folder is no copy any more, so nothing is removed.
remove_copy 1 HOME="$home"
grep -q "no copy made by morvanegi: nothing removed" "$work/remove.out" ||
  fail "message: $(cat "$work/remove.out")"
[ -f "$user_folder/mine.sh" ] || fail "a second --remove-user-copy removed the user's files"
# A copy that holds nothing of the user's goes whole; then there is nothing to remove.
remove_copy 0 HOME="$home" XDG_DATA_HOME="$work/xdg"
[ ! -e "$work/xdg/morvane" ] || fail "left in the copy: $(find "$work/xdg/morvane")"
grep -qx "morvanegi: removed $work/xdg/morvane" "$work/remove.out" || fail "message: $(cat "$work/remove.out")"
[ -d "$work/xdg" ] || fail "--remove-user-copy removed XDG_DATA_HOME itself"
remove_copy 0 HOME="$home" XDG_DATA_HOME="$work/xdg"
grep -q "there is no copy in" "$work/remove.out" || fail "message: $(cat "$work/remove.out")"
# The option stands alone.
mkdir -p "$work/xdg/morvane" && touch "$work/xdg/morvane/.morvane_manifest"
if env XDG_DATA_HOME="$work/xdg" "$launcher" --remove-user-copy x >"$work/remove.out" 2>&1; then
  fail "--remove-user-copy with a second argument"
fi
[ -e "$work/xdg/morvane/.morvane_manifest" ] || fail "--remove-user-copy x removed the copy"
mv "$work/manifest.kept" "$folder/.morvane_manifest"

# make uninstall takes away every file and every folder the installation laid, here the whole
# stage, and its records. Without a record of the destination it removes nothing.
uninstall() { # uninstall <stage>
  make -s -C "$source_dir" uninstall BUILD="$build" DESTDIR="$1" PREFIX=/opt/mv \
    >"$work/uninstall.log" 2>&1
}
uninstall "$work/stage" || fail "make uninstall: $(cat "$work/uninstall.log")"
[ ! -e "$work/stage" ] || fail "left after make uninstall: $(find "$work/stage")"
[ ! -e "$build/install_manifest.txt" ] || fail "CMake's install_manifest.txt is left"
! grep -rqx "destination $work/stage/opt/mv" "$build/install-records" 2>/dev/null ||
  fail "the record of the installation is left in $build/install-records"
if uninstall "$work/stage"; then fail "a second make uninstall succeeded"; fi
# (CMake wraps the message's lines.)
tr -s ' \n' '  ' <"$work/uninstall.log" |
  grep -q "holds no record of an installation into $work/stage/opt/mv .* nothing removed" ||
  fail "make uninstall without a record: $(cat "$work/uninstall.log")"

# Into folders that exist already and hold other files, installed twice (an upgrade): the other
# files and the folders that were there stay.
stage=$work/stage2
mkdir -p "$stage/opt/mv/bin" "$stage/opt/mv/share/man/man1"
touch "$stage/opt/mv/bin/other" "$stage/opt/mv/share/man/man1/other.1.gz"
for _ in 1 2; do
  DESTDIR="$stage" cmake --install "$build" --prefix /opt/mv/ >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/install.log")"
done
uninstall "$stage" || fail "make uninstall: $(cat "$work/uninstall.log")"
[ "$(cd "$stage" && find . | LC_ALL=C sort | tr '\n' ' ')" = \
  ". ./opt ./opt/mv ./opt/mv/bin ./opt/mv/bin/other ./opt/mv/share ./opt/mv/share/man ./opt/mv/share/man/man1 ./opt/mv/share/man/man1/other.1.gz " ] ||
  fail "after make uninstall the stage holds: $(cd "$stage" && find . | LC_ALL=C sort)"
echo "install layout: all checks passed"
