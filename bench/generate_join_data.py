#!/usr/bin/env python3
"""Writes two CSV files for the join benchmark, the same bytes on every run.

Each file has a header line "id,name,city,amount,date,code,flag,note" and ROWS rows in no
particular order. About 80 % of the distinct ids are in both files, and 0.5 % of the rows repeat
an id of their file. Prints the number of inner-join rows (the sum over shared ids of the
products of their counts).
"""
import random
import sys

HEADER = "id,name,city,amount,date,code,flag,note"
CITIES = ["Amsterdam", "Berlin", "Cardiff", "Dublin", "Essen", "Florence", "Geneva", "Lisbon",
          "Madrid", "Nantes", "Oslo", "Porto", "Rome", "Turin", "Vienna", "Zurich"]


def ids(first, count):
    # A bijection of the numbers below 36**10: distinct ids in no particular order.
    alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    out = []
    for number in range(first, first + count):
        value = (number * 0x9E3779B97 + 0x5BD1E995) % (36 ** 10)
        text = ""
        for _ in range(10):
            value, digit = divmod(value, 36)
            text += alphabet[digit]
        out.append("C" + text)
    return out


def write_file(path, keys, rng):
    picks = rng.sample(range(len(keys)), len(keys) // 200)
    rows = keys + [keys[i] for i in picks]
    rng.shuffle(rows)
    with open(path, "w", newline="\n") as out:
        out.write(HEADER + "\n")
        for n, key in enumerate(rows):
            out.write("%s,Name %d,%s,%d.%02d,2024-%02d-%02d,K%05d,%s,note %d\n" % (
                key, n % 9973, CITIES[n % len(CITIES)], n % 99991, n % 100, n % 12 + 1, n % 28 + 1,
                n % 20011, "YN"[n % 2], n % 50021))
    return rows


def main():
    folder, rows = sys.argv[1], int(sys.argv[2])
    rng = random.Random(2)
    distinct = rows - rows // 200
    shared = distinct * 4 // 5
    only = distinct - shared
    keys = ids(0, shared + 2 * only)
    side1 = keys[:shared] + keys[shared:shared + only]
    side2 = keys[:shared] + keys[shared + only:]
    counts = []
    for path, side in ((folder + "/join1.csv", side1), (folder + "/join2.csv", side2)):
        count = {}
        for key in write_file(path, side, rng):
            count[key] = count.get(key, 0) + 1
        counts.append(count)
    print(sum(v * counts[1][k] for k, v in counts[0].items() if k in counts[1]))


if __name__ == "__main__":
    main()
