#!/usr/bin/env python3
"""Writes two unsorted tab-separated input files for the benchmark, the same bytes on every run.

Each file has RECORDS records "key<TAB>name<TAB>amount". Keys are 12 hexadecimal digits; some
are in both files, some in one file only, and some keys occur several times in a file. The
distinct keys of the two files stay below the Engine's limit of 5,000,000 distinct keys held in
memory, so the in-memory comparison can run. Prints the bytes the Engine's sort-key lines of the
two files take (key, record number, offset, two commas and CR LF per record).
"""
import random
import sys


def key_text(number):
    # A bijection of the numbers below 2**48: unique keys in no particular order.
    return "%012x" % ((number * 0x9E3779B1 + 0x5BD1E995) & 0xFFFFFFFFFFFF)


def write_file(path, keys, rng):
    order = list(range(len(keys)))
    rng.shuffle(order)
    sort_key_bytes = 0
    offset = 0
    chunk = []
    with open(path, "w", newline="\n") as out:
        for record_number, index in enumerate(order, start=1):
            key = keys[index]
            line = "%s\tname%d\t%d.%02d\n" % (key, index % 997, index % 100000, index % 100)
            sort_key_bytes += len(key) + len(str(record_number)) + len(str(offset)) + 4
            offset += len(line)
            chunk.append(line)
            if len(chunk) == 100000:
                out.write("".join(chunk))
                chunk.clear()
        out.write("".join(chunk))
    return sort_key_bytes


def main():
    folder = sys.argv[1]
    records = int(sys.argv[2]) if len(sys.argv) > 2 else 4000000
    rng = random.Random(20240611)
    # Of the distinct keys of each file (60 % of its records), two thirds are shared.
    distinct = records * 6 // 10
    shared = distinct * 2 // 3
    only = distinct - shared
    shared_keys = [key_text(i) for i in range(shared)]
    only1 = [key_text(shared + i) for i in range(only)]
    only2 = [key_text(shared + only + i) for i in range(only)]
    total = 0
    for name, own in (("file1.txt", only1), ("file2.txt", only2)):
        keys = shared_keys + own
        # The remaining 40 % of the records repeat keys, some of them many times.
        extra = records - len(keys)
        keys = keys + [keys[int(len(keys) * rng.random() ** 3)] for _ in range(extra)]
        total += write_file(folder + "/" + name, keys, rng)
    print(total)


if __name__ == "__main__":
    main()
