#!/usr/bin/env bash
# The man page renders without a warning and names the sections a reader looks for.
set -euo pipefail
page=$1
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "FAIL: groff warns:"
  echo "$warnings"
  exit 1
fi
text=$(groff -man -Tutf8 -P-c -P-b -P-u "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES; do
  if ! grep -q "^$section" <<<"$text"; then
    echo "FAIL: no section $section"
    exit 1
  fi
done
echo "OK"
