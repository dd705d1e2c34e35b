#!/usr/bin/env python3
"""Runs the Engine on random inputs on one thread and on several threads with the inputs cut
into small blocks, and checks that both runs print the same, end with the same status and
leave the same files, byte for byte.

    differential.py <morvane> [cases] [seed]
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

ENDS = ["\n", "\r\n", "\r"]


def field(rng, csv):
    kind = rng.random()
    if not csv or kind < 0.6:
        return rng.choice(["a", "b", "c", "ab", "B", "x y", "", "10", "010", "z" * rng.randint(1, 40)])
    if kind < 0.8:
        return '"' + rng.choice(["q", "q,r", 'say ""hi""', "", "two\nlines", "a\r\nb", "\n"]) + '"'
    return rng.choice(['"', 'x"y', '""', '"open'])  # stray and unclosed quotes


def make_file(rng, path, csv, header, rows, keys):
    end = rng.choice(ENDS)
    fields = rng.randint(1, 4)
    lines = []
    for _ in range(header):
        lines.append(",".join("h%d" % i for i in range(fields)))
    for _ in range(rows):
        key = rng.choice(keys)
        lines.append(",".join([key] + [field(rng, csv) for _ in range(fields - 1)]))
    text = end.join(lines)
    if rng.random() < 0.7:
        text += end
    data = text.encode()
    if rng.random() < 0.1:
        data = b"\xef\xbb\xbf" + data
    with open(path, "wb") as f:
        f.write(data)


OPTION_SETS = [
    [],
    ["--largefiles=300b"],
    ["--largefiles=2000b", "--value=1"],
    ["--join=1"],
    ["--join=1", "--largefiles=500b"],
    ["--value=1", "--key=2"],
    ["--difa=1"],
    ["--key=1:prefix,2"],
    # Conditions on fields are checked in the blocks; a record-number condition reads in turn.
    ["--condition1=2:~:^[a-m]", "--join=1"],
    ["--condition2=2:!=:x y:OR:3:==:10", "--value=1"],
    ["--condition1=line_no1:gt:3"],
]


def run(engine, folder, args, env_extra):
    env = dict(os.environ)
    env.pop("MORVANE_THREADS", None)
    env.pop("MORVANE_BLOCK_BYTES", None)
    env.update(env_extra)
    done = subprocess.run([engine] + args, cwd=folder, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=300)
    return done.returncode, done.stdout


def snapshot(folder):
    files = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return files


def compare(engine, work, inputs, args, env_threads, label):
    results = []
    for n, env in enumerate([{"MORVANE_THREADS": "1"}, env_threads]):
        folder = os.path.join(work, "run%d" % n)
        shutil.rmtree(folder, ignore_errors=True)
        os.mkdir(folder)
        for name in inputs:
            shutil.copy(os.path.join(work, name), folder)
        status, out = run(engine, folder, args, env)
        results.append((status, out, snapshot(folder)))
    (s1, o1, f1), (s2, o2, f2) = results
    problems = []
    if s1 != s2:
        problems.append("status %d against %d" % (s1, s2))
    if o1 != o2:
        problems.append("stdout differs")
    if f1.keys() != f2.keys():
        problems.append("files %s against %s" % (sorted(f1), sorted(f2)))
    else:
        problems += ["%s differs" % name for name in f1 if f1[name] != f2[name]]
    if problems:
        print("FAIL %s: %s %s: %s" % (label, " ".join(args), env_threads, "; ".join(problems)))
        return False
    return True


def main():
    engine = os.path.abspath(sys.argv[1])
    cases = int(sys.argv[2]) if len(sys.argv) > 2 else 60
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 29
    rng = random.Random(seed)
    ok = True
    with tempfile.TemporaryDirectory() as work:
        for case in range(cases):
            csv = rng.random() < 0.6
            header = rng.choice([0, 0, 1, 2])
            keys = ["k%d" % i for i in range(rng.randint(1, 60))] + ["", " k1 ", "K1"]
            for name in ("a.txt", "b.txt"):
                make_file(rng, os.path.join(work, name), csv, header, rng.randint(0, 300), keys)
            args = ["a.txt", "b.txt", "--fs=,"] + rng.choice(OPTION_SETS)
            if header:
                args.append("--header=%d" % header)
            if csv:
                args += ["--csv1", "--csv2"]
            threads = {"MORVANE_THREADS": str(rng.choice([2, 3, 4, 7])),
                       "MORVANE_BLOCK_BYTES": str(rng.choice([1, 2, 5, 17, 64, 333]))}
            ok &= compare(engine, work, ["a.txt", "b.txt"], args, threads,
                          "seed %d case %d" % (seed, case))
        # Field reports of some thousands of pairs: their batches are judged in parts side by
        # side (records with surplus fields and multi-line values among them).
        report = random.Random(seed + 1)
        for case in range(12):
            rows = report.randint(1500, 5000)
            for name, shift in (("a.csv", 0), ("b.csv", 1)):
                lines = ["id,name,city,note"]
                for i in range(rows):
                    key = "id%d" % report.randrange(rows * 2 if shift else rows)
                    values = [report.choice(["x", "y", "x y", '"multi\nline"', ""])
                              for _ in range(3)]
                    if report.random() < 0.01:
                        values.append("surplus")
                    lines.append(",".join([key] + values))
                with open(os.path.join(work, name), "w", newline="") as f:
                    f.write("\r\n".join(lines) + "\r\n")
            args = ["a.csv", "b.csv", "--fs=,", "--header=1", "--key=1", "--csv1", "--csv2",
                    "--difa=1", "--difa_level=%d" % report.choice([0, 1, 2, 3, 4, 5, 6, 9])]
            args += report.choice([[], ["--difa_ofd=1"], ["--difa_info1=2", "--difa_info2=line"],
                                   ["--count=1"], ["--largefiles=3000b"]])
            ok &= compare(engine, work, ["a.csv", "b.csv"], args,
                          {"MORVANE_THREADS": str(report.choice([2, 4, 5])),
                           "MORVANE_BLOCK_BYTES": str(report.choice([3, 100, 4096]))},
                          "seed %d report %d" % (seed, case))
        # Indexes of more than a million keys: their sorts and walks go side by side too, in
        # memory and on the merge path.
        big = random.Random(seed)
        for name in ("a.txt", "b.txt"):
            with open(os.path.join(work, name), "w") as f:
                f.write("".join("%s%d,%d\n" % (big.choice("aab"), big.randrange(900000), i)
                                for i in range(1100000)))
        # The walk in memory goes in parts side by side with value and join files too (with
        # two keys a record, one record's marks are set from two parts).
        # On the merge path the last merges are read in parts side by side as well.
        for extra in ([], ["--largefiles=20"], ["--largefiles=5"], ["--join=1", "--largefiles=5"],
                      ["--join=1"],
                      ["--value=1", "--joinleft=1", "--key=0:split,`,,1-2"],
                      ["--join=1", "--join_ofd=1", "--key=0:split,`,,1-2"]):
            ok &= compare(engine, work, ["a.txt", "b.txt"], ["a.txt", "b.txt", "--fs=,"] + extra,
                          {"MORVANE_THREADS": "4", "MORVANE_BLOCK_BYTES": "1000000"}, "large")
        # And with the field report: runs of equal keys, values that differ, keys in one file.
        for name in ("a.csv", "b.csv"):
            with open(os.path.join(work, name), "w") as f:
                f.write("id,value,n\n" + "".join(
                    "k%d,%s,%d\n" % (big.randrange(300000), big.choice("xyz"), i)
                    for i in range(200000)))
        for extra in (["--difa=1"], ["--difa=1", "--difa_level=9", "--difa_info1=3"],
                      ["--difa=1", "--difa_ofd=1", "--join=1"]):
            ok &= compare(engine, work, ["a.csv", "b.csv"],
                          ["a.csv", "b.csv", "--fs=,", "--header=1"] + extra,
                          {"MORVANE_THREADS": "4", "MORVANE_BLOCK_BYTES": "100000"}, "large report")
        ok &= compare(engine, work, ["a.csv"],
                      ["a.csv", "a.csv", "--fs=,", "--header=1", "--difa=1", "--difa_seq=1"],
                      {"MORVANE_THREADS": "4", "MORVANE_BLOCK_BYTES": "100000"}, "large report")
    if not ok:
        sys.exit(1)
    print("%d random cases and the large ones agree" % cases)


if __name__ == "__main__":
    main()
