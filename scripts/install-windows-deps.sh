#!/usr/bin/env bash
# Installs what the Windows build of the Engine and its tests need, all from Debian: the mingw-w64
# cross compiler (posix thread model), wine64 to run the tests, and RE2 for Windows, built as a
# static library from Debian's own source package with Debian's patches applied and its Unicode
# tables rebuilt from the unicode-data package.
#
# The RE2 build is kept in $MORVANE_WINDOWS_DEPS (default ~/.cache/morvane-windows), outside the
# work tree, so that a second run (or a fresh clone) finds it at once. It prints the RE2 prefix
# on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cache=${MORVANE_WINDOWS_DEPS:-${HOME:-/root}/.cache/morvane-windows}

packages=(cmake make g++-mingw-w64-x86-64 wine64 zip)
# apt-get source unpacks and patches with dpkg-source; the table generators are Perl and Python.
packages+=(dpkg-dev unicode-data perl python3 python3-six)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >&2
fi

# The RE2 source is the one Debian ships for this release; its version names the cache entry.
version=$(dpkg-query -W -f='${source:Version}' libre2-dev 2>/dev/null || true)
[ -n "$version" ] || version=$(apt-cache policy libre2-dev | sed -n 's/^ *Candidate: //p')
prefix=$cache/re2-${version//[^A-Za-z0-9.+~-]/_}
if [ -f "$prefix/lib/libre2.a" ] && [ -f "$prefix/lib/cmake/re2/re2Config.cmake" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-re2.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# A deb-src entry for this one call: apt reads it from a private list with a private index, so
# the system's sources and package lists stay as they are, and both go with the folder.
. /etc/os-release
mkdir -p lists/partial
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
  "http://deb.debian.org/debian ${VERSION_CODENAME} main" >re2-source.list
apt_private=(-o "Dir::Etc::sourcelist=$work/re2-source.list" -o "Dir::Etc::sourceparts=-"
  -o "Dir::State::Lists=$work/lists" -o "APT::Sandbox::User=root")
echo "Fetching the RE2 source package from Debian" >&2
apt-get "${apt_private[@]}" update -qq >&2
apt-get "${apt_private[@]}" source -qq "re2=${version}" >&2 ||
  apt-get "${apt_private[@]}" source -qq re2 >&2
source_dir=$(find . -maxdepth 1 -type d -name 're2-*' | head -1)
[ -n "$source_dir" ] || { echo "install-windows-deps: no RE2 source unpacked" >&2; exit 1; }

cd "$source_dir"
# Debian's patch points the generators at /usr/share/unicode (the unicode-data package).
echo "Rebuilding RE2's Unicode tables" >&2
make REBUILD_TABLES=1 re2/perl_groups.cc re2/unicode_groups.cc re2/unicode_casefold.cc >&2

echo "Building RE2 for Windows" >&2
cmake -S . -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DRE2_BUILD_TESTING=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" >&2
cmake --build "$work/build" -j"${JOBS:-2}" >&2
mkdir -p "$cache"
cmake --install "$work/build" >&2
echo "$prefix"
