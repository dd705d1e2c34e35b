# Shared by the install tests: a scratch folder, a failure that stops the test, and a check that
# the Engine run on the bundled examples wrote the expected key files into the current folder.
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-install.XXXXXX")
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The key files of the examples compared by last name, lines ended by CR LF as the Engine
# writes them.
expect_example_results() {
  local folder=$1
  local -a expected=(
    "file1_and_file2.txt:Berger Cortes Dubois Eriksen Fischer Hughes Jansen"
    "only_in_file1.txt:Garcia Iversen Keller Moretti"
    "only_in_file2.txt:Nowak Olsen Petrova Quinn Silva"
    "key_file1_duplicates.txt:Fischer"
  )
  local entry name keys
  for entry in "${expected[@]}"; do
    name=${entry%%:*}
    keys=${entry#*:}
    [ -f "$folder/$name" ] || fail "$name was not written into $folder"
    [ "$(printf '%s\r\n' $keys)" = "$(cat "$folder/$name")" ] ||
      fail "$name in $folder holds: $(tr -d '\r' <"$folder/$name" | tr '\n' ' ')"
  done
}
