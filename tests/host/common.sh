# Shared by the host-fault tests: a fresh folder, and checks that stop the test with a message.
set -u
engine=$(readlink -f "$1")
host_tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-host.XXXXXX")
trap 'cd /; umount "$work/disk" "$work/readonly" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Lines "key<n>" for n random below 10,000,000, `count` of them, into `file` (same bytes on
# every run).
make_keys() {
  python3 -c "
import random, sys
random.seed(int(sys.argv[3]))
open(sys.argv[1], 'w').write(''.join('key%07d\n' % random.randint(0, 9999999) for _ in range(int(sys.argv[2]))))
" "$1" "$2" "${3:-1}"
}

# a.txt and b.txt for the phase tests: a header line "id pad val", then 100,000 records
# "key<n> <100 x p> v<m>" each (n random below 150,000, so some keys repeat; m differs between
# the files), about 11.5 MB a file (same bytes on every run).
make_records() {
  python3 -c "
import random
for name, seed in (('a.txt', 1), ('b.txt', 2)):
    r = random.Random(seed)
    keys = [r.randint(0, 149999) for _ in range(100000)]
    open(name, 'w').write('id pad val\n' + ''.join('key%07d %s v%d\n' % (k, 'p' * 100, k % (6 + seed)) for k in keys))
"
}

# Only the input files (and what `keep` names) may be left in the folder.
expect_only() {
  local left
  left=$(ls -A | grep -v -x -e a.txt -e b.txt -e out.txt -e err.txt -e disk ${1:+-e "$1"} || true)
  [ -z "$left" ] || fail "${case:+$case: }left behind: $left"
}
