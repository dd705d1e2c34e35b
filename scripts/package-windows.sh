#!/usr/bin/env bash
# Packs the Windows program folder into <windows build>/morvane-windows.zip: morvane.exe, the
# window program morvaneGI.exe, the examples and the manual morvane_readme.pdf (rendered by the
# Linux build), in one folder "morvane" as the window program's layout has them: unpacked
# anywhere, morvaneGI.exe runs from there.
# Usage: scripts/package-windows.sh <windows build folder> <linux build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
windows_build=${1:?windows build folder}
linux_build=${2:?linux build folder}
for file in "$windows_build/morvane.exe" "$windows_build/morvaneGI.exe" \
  "$linux_build/morvane_readme.pdf"; do
  [ -f "$file" ] || { echo "package-windows: $file is missing" >&2; exit 1; }
done
stage=$(mktemp -d "${TMPDIR:-/tmp}/morvane-zip.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/morvane"
cp "$windows_build/morvane.exe" "$windows_build/morvaneGI.exe" "$linux_build/morvane_readme.pdf" \
  "$stage/morvane/"
cp -r examples "$stage/morvane/examples"
zip_file="$PWD/$windows_build/morvane-windows.zip"
rm -f "$zip_file"
(cd "$stage" && zip -qr -X "$zip_file" morvane)
echo "$zip_file"
