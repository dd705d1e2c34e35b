#!/usr/bin/env bash
# Runs the Engine on the bundled examples in a scratch folder and shows what it wrote.
set -u
engine=$(readlink -f "$1")
examples=$(readlink -f "$(dirname "$0")/../examples")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$examples/names1.txt" "$examples/names2.txt" "$scratch/"
cd "$scratch"
echo "\$ morvane names1.txt names2.txt --fs='\\t' --key=fname=last_name --header=1 --value=1"
"$engine" names1.txt names2.txt '--fs=\t' --key=fname=last_name --header=1 --value=1
status=$?
echo "(exit status $status)"
for f in *; do
  case "$f" in names1.txt|names2.txt) continue ;; esac
  echo
  echo "=== $f"
  tr -d '\r' < "$f"
done
exit 0
