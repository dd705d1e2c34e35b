#!/usr/bin/env python3
"""Writes the two CSV files of the field difference benchmark, the same bytes on every run.

Both files have ROWS rows under the header id,name,city,amount,date,code,flag,note, with the
same unique ids in different orders; file 2 has its columns in another order, and every 100th
id has one field changed in file 2. Prints the number of changed rows, which is the number of
"is different:" blocks the report must hold.

    python3 generate_difa_data.py FOLDER ROWS
"""
import random
import sys

FIELDS = ["id", "name", "city", "amount", "date", "code", "flag", "note"]
ORDER2 = ["city", "id", "note", "amount", "name", "flag", "date", "code"]
CITIES = ["Oslo", "Rome", "Kiev", "Lima", "Nice", "Leeds", "Turin", "Madrid"]


def row(number):
    return {
        "id": "%010x" % ((number * 0x9E3779B1 + 0x5BD1E995) & 0xFFFFFFFFFF),
        "name": "name%d" % (number % 9973),
        "city": CITIES[number % len(CITIES)],
        "amount": "%d.%02d" % (number % 100000, number % 100),
        "date": "20%02d-%02d-%02d" % (number % 25, number % 12 + 1, number % 28 + 1),
        "code": "C%05d" % (number % 99991),
        "flag": "YN"[number % 2],
        "note": "n%d" % (number % 101),
    }


def write(path, rows, columns, rng):
    order = list(range(len(rows)))
    rng.shuffle(order)
    with open(path, "w", newline="\n") as out:
        out.write(",".join(columns) + "\n")
        chunk = []
        for index in order:
            chunk.append(",".join(rows[index][c] for c in columns) + "\n")
            if len(chunk) == 100000:
                out.write("".join(chunk))
                chunk.clear()
        out.write("".join(chunk))


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    rng = random.Random(13)
    rows1 = [row(n) for n in range(count)]
    rows2 = []
    changed = 0
    for n, r in enumerate(rows1):
        r2 = dict(r)
        if n % 100 == 7:
            field = FIELDS[1 + n // 100 % (len(FIELDS) - 1)]
            r2[field] = r2[field] + "x"
            changed += 1
        rows2.append(r2)
    write(folder + "/difa1.csv", rows1, FIELDS, rng)
    write(folder + "/difa2.csv", rows2, ORDER2, rng)
    print(changed)


if __name__ == "__main__":
    main()
