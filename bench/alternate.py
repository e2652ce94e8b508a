#!/usr/bin/env python3
"""Times two commands in turn, A B A B ..., each run preceded by an optional
preparation that is not timed, and prints the wall and CPU time of each side
and the ratio A/B pair by pair: median with min-max.  Alternating keeps a
comparison fair while the machine's speed drifts (it is shared).

  alternate.py [--runs N] [--warmup N] [--prepare CMD] --name-a A --name-b B -- CMD_A -- CMD_B

The commands run through sh -c; their output is thrown away."""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import time


def run(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(["sh", "-c", command], stdout=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def spread(values, unit="", scale=1.0):
    return "%.3f%s (%.3f-%.3f)" % (statistics.median(values) * scale, unit,
                                    min(values) * scale, max(values) * scale)


def main():
    argv = sys.argv[1:]
    if argv.count("--") != 2:
        sys.exit(__doc__)
    first = argv.index("--")
    second = argv.index("--", first + 1)
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--prepare", default="")
    parser.add_argument("--name-a", default="A")
    parser.add_argument("--name-b", default="B")
    options = parser.parse_args(argv[:first])
    a = " ".join(argv[first + 1:second])
    b = " ".join(argv[second + 1:])

    def one(command):
        if options.prepare:
            subprocess.run(["sh", "-c", options.prepare], check=True)
        return run(command)

    for _ in range(options.warmup):
        one(a)
        one(b)
    walls = {"a": [], "b": []}
    cpus = {"a": [], "b": []}
    for i in range(options.runs):
        # Half the pairs start with B, so neither side always runs second.
        order = ("a", "b") if i % 2 == 0 else ("b", "a")
        for side in order:
            wall, cpu = one(a if side == "a" else b)
            walls[side].append(wall)
            cpus[side].append(cpu)
    wall_ratio = [x / y for x, y in zip(walls["a"], walls["b"])]
    cpu_ratio = [x / y for x, y in zip(cpus["a"], cpus["b"]) if y > 0]
    print("%d pairs, alternated; median (min-max)" % options.runs)
    for side, name in (("a", options.name_a), ("b", options.name_b)):
        print("  %-45s wall %s  cpu %s" % (name, spread(walls[side], " ms", 1000),
                                           spread(cpus[side], " ms", 1000)))
    print("  ratio wall %s" % spread(wall_ratio))
    if cpu_ratio:
        print("  ratio cpu  %s" % spread(cpu_ratio))


if __name__ == "__main__":
    main()
