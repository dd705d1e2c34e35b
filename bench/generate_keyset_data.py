#!/usr/bin/env python3
"""Writes two unsorted input files with more distinct keys than the Engine holds in memory.

Each file has RECORDS lines "KEY f2 f3 f4" (blank-separated), KEY 12 letters and digits. Of the
distinct keys of each file three quarters are in the other file too, and 1 % of the lines repeat
a key of their file, so each file holds about 0.99 x RECORDS distinct keys: with the default
RECORDS the two files together pass the limit of 5,000,000 distinct keys held in memory while
file 2 is read, and a run with default options takes the merge path. The same bytes on every
run.
"""
import random
import string
import sys

ALPHABET = string.ascii_letters + string.digits


def main():
    folder = sys.argv[1]
    records = int(sys.argv[2]) if len(sys.argv) > 2 else 4000000
    rng = random.Random(20261215)
    distinct = records - records // 100
    shared = distinct * 3 // 4
    only = distinct - shared
    seen = set()
    keys = []
    while len(keys) < shared + 2 * only:
        key = "".join(rng.choices(ALPHABET, k=12))
        if key not in seen:
            seen.add(key)
            keys.append(key)
    seen = None
    shared_keys = keys[:shared]
    for n, own in ((1, keys[shared:shared + only]), (2, keys[shared + only:])):
        file_keys = shared_keys + own
        file_keys += [file_keys[rng.randrange(len(file_keys))] for _ in range(records - distinct)]
        rng.shuffle(file_keys)
        with open("%s/keys%d.txt" % (folder, n), "w", newline="\n") as out:
            for start in range(0, len(file_keys), 100000):
                out.write("".join("%s f%d %d x%d\n" % (key, i % 97, i, i % 7)
                                  for i, key in enumerate(file_keys[start:start + 100000], start)))


if __name__ == "__main__":
    main()
