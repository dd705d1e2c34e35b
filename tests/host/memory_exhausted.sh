#!/usr/bin/env bash
# A pad wider than any memory: one fatal line on standard error, exit status 2, no file left.
# Under the sanitizers a failing operator new is reported by the sanitizer itself, whatever
# allocator_may_return_null says (only malloc and realloc return null there), so the check
# runs in the plain build only.
source "$(dirname "$0")/common.sh"
if [ -n "${MORVANE_SANITIZED:-}" ]; then
  echo "skipped: the sanitizer reports a failing operator new itself"
  exit 0
fi
printf 'a b\n' > a.txt
printf 'a c\n' > b.txt
for option in --lpadzero=99999999999 --key=1:leftpad,99999999999,0; do
  "$engine" a.txt b.txt "$option" > out.txt 2> err.txt
  status=$?
  [ $status -eq 2 ] || fail "$option: exit status $status, expected 2"
  [ "$(cat err.txt)" = "$(printf 'morvane: fatal error: memory exhausted\r')" ] ||
    fail "$option: standard error: $(cat err.txt)"
  expect_only
done
echo ok
