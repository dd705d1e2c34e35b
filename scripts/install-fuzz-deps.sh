#!/usr/bin/env bash
# Installs what `make fuzz` needs beyond the ordinary build, when it is missing (Debian
# packages): clang and its runtime libraries, which hold libFuzzer (libclang_rt.fuzzer).
set -euo pipefail
exec bash "$(dirname "$0")/install-deps.sh" clang-14 libclang-rt-14-dev
