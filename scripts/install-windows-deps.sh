#!/usr/bin/env bash
# Installs what the Windows build and its tests need, all from Debian: the mingw-w64 cross
# compiler (posix thread model), wine64 and a virtual X server to run the tests, and two
# libraries built for Windows from Debian's own source packages with Debian's patches applied:
# RE2 (static, its Unicode tables rebuilt from the unicode-data package) for the Engine, and
# Qt 6 (qt6-base, static, with its own copies of zlib, PCRE2, FreeType, HarfBuzz, libpng, libjpeg
# and double-conversion) for the window. Qt's build tools are the host's (qt6-base-dev-tools),
# of the same version.
#
# Both builds are kept in $MORVANE_WINDOWS_DEPS (default ~/.cache/morvane-windows), outside the
# work tree, each named by its source version, so that a second run (or a fresh clone) finds
# them at once. Qt's first build takes a while (about 40 CPU-minutes; JOBS sets the parallel
# jobs). The last line printed is the two prefixes as a CMake list: RE2's, then Qt's.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cache=${MORVANE_WINDOWS_DEPS:-${HOME:-/root}/.cache/morvane-windows}
jobs=${JOBS:-2}
. scripts/apt-source.sh

packages=(cmake make ninja-build g++-mingw-w64-x86-64 wine64 zip xvfb xauth)
# apt-get source unpacks and patches with dpkg-source; RE2's table generators are Perl and
# Python; Qt's host tools (moc, rcc, uic) and its CMake files for them are the host Qt's.
packages+=(dpkg-dev unicode-data perl python3 python3-six qt6-base-dev qt6-base-dev-tools)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  $SUDO apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >&2
fi

# The source version of the host package `$1` (the version this Debian release ships).
source_version() {
  local version
  version=$(dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true)
  [ -n "$version" ] || version=$(apt-cache policy "$1" | sed -n 's/^ *Candidate: //p')
  echo "$version"
}

# The builds' scratch folders, removed when the script ends.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/morvane-windows-deps.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

build_re2() {
  local version prefix work source_dir
  version=$(source_version libre2-dev)
  prefix=$cache/re2-${version//[^A-Za-z0-9.+~-]/_}
  if [ -f "$prefix/lib/libre2.a" ] && [ -f "$prefix/lib/cmake/re2/re2Config.cmake" ]; then
    echo "$prefix"
    return
  fi
  work=$scratch/re2
  mkdir -p "$work"
  (
    cd "$work"
    fetch_source_package "$work" re2 "$version"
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
    cmake --build "$work/build" -j"$jobs" >&2
    mkdir -p "$cache"
    cmake --install "$work/build" >&2
  )
  echo "$prefix"
}

build_qt() {
  local version host_version prefix work source_dir start
  version=$(source_version qt6-base-dev)
  prefix=$cache/qt6-base-${version//[^A-Za-z0-9.+~-]/_}
  if [ -f "$prefix/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ] &&
    [ -f "$prefix/lib/libQt6Widgets.a" ]; then
    echo "$prefix"
    return
  fi
  # The host tools must be of the same Qt version as the library they serve.
  host_version=$(source_version qt6-base-dev-tools)
  if [ "$host_version" != "$version" ]; then
    echo "install-windows-deps: qt6-base-dev-tools is $host_version, qt6-base-dev $version" >&2
    exit 1
  fi
  work=$scratch/qt
  mkdir -p "$work"
  start=$SECONDS
  (
    cd "$work"
    fetch_source_package "$work" qt6-base "$version"
    source_dir=$(find . -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
    [ -n "$source_dir" ] || { echo "install-windows-deps: no Qt source unpacked" >&2; exit 1; }
    echo "Building Qt $version for Windows (static, $jobs jobs; once, into $prefix)" >&2
    # Only what the window and its tests use: Core, Gui (with the Windows platform plugin, which
    # needs OpenGL), Widgets and Test. The tablet support is off: Debian's source leaves out the
    # third-party headers it is built on.
    cmake -S "$source_dir" -B "$work/build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DBUILD_SHARED_LIBS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
      -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_MANUAL_TESTS=OFF \
      -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
      -DFEATURE_concurrent=OFF -DFEATURE_tabletevent=OFF -DFEATURE_opengl=ON \
      -DFEATURE_vulkan=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_pkg_config=OFF \
      -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
      -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
      -DFEATURE_system_doubleconversion=OFF >&2
    cmake --build "$work/build" --parallel "$jobs" >&2
    mkdir -p "$cache"
    cmake --install "$work/build" >&2
  )
  echo "Qt for Windows built in $((SECONDS - start)) s" >&2
  echo "$prefix"
}

re2_prefix=$(build_re2)
qt_prefix=$(build_qt)
echo "$re2_prefix;$qt_prefix"
