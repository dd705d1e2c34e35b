#!/usr/bin/env bash
# Installs what the build and the tests need, when it is missing (Debian packages). With
# arguments, installs those packages instead (scripts/install-fuzz-deps.sh names its own).
set -euo pipefail
packages=(cmake g++ make pkg-config libre2-dev libgtest-dev libgmock-dev libbenchmark-dev python3 time)
# Compressed inputs: gzip, zstd, xz and bzip2 through their libraries.
packages+=(zlib1g-dev libzstd-dev liblzma-dev libbz2-dev)
# The window program morvaneGI (Qt 6 Widgets) and its tests under a virtual X server.
packages+=(qt6-base-dev xvfb xauth fonts-dejavu-core)
# The manual's PDF: markdown-it-py reads the Markdown, WeasyPrint lays out the pages; its test
# reads the PDF with pdftotext, pdfinfo and pdftoppm (poppler-utils) and its outline with qpdf.
# WeasyPrint's font library takes python3-munkres and python3-defcon as well as SciPy (and
# with it NumPy's compilers and Boost's headers): named here, they save about 200 MB.
packages+=(python3-markdown-it weasyprint python3-munkres python3-defcon poppler-utils qpdf)
# The package test: the window opens files through xdg-open, xdotool presses its button, and
# lintian checks the package against Debian's policy.
packages+=(xdg-utils xdotool lintian)
[ $# -gt 0 ] && packages=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
