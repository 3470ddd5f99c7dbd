#!/usr/bin/env python3
"""Times keyfit on three generated dialogues against the plain printf/scanf
build of the same dialogue and against cat writing the same output, and prints
wall time and peak memory side by side.

Usage: bench/workloads.py [BUILD_DIR]   (default: build; needs keyfit and
plain_keyfit built there: cmake --build build --target keyfit plain_keyfit)
"""
import os
import random
import subprocess
import sys
import tempfile
import time

# keyfit and cat take turns, so that a slow spell of the machine hits both.
RUNS = 9
PLAIN_RUNS = 3


def cells(rows):
    return "\n".join(" ".join(str(v) for v in row) for row in rows) + "\n"


def dialogue(lock, key):
    return (f"{len(lock)} {len(lock[0])}\n{len(key)} {len(key[0])}\n" + cells(lock) + cells(key))


def io_bound():
    """1500 x 1500 lock with about 1% solid cells, a 3 x 3 key of teeth."""
    rng = random.Random(1)
    lock = [[1 if rng.random() < 0.01 else 0 for _ in range(1500)] for _ in range(1500)]
    return dialogue(lock, [[1] * 3 for _ in range(3)])


def search_bound():
    """600 x 600 lock with every row r where r mod 60 = 59 solid, a 60 x 60 key."""
    lock = [[1 if r % 60 == 59 else 0] * 600 for r in range(600)]
    return dialogue(lock, [[1] * 60 for _ in range(60)])


def late_fit():
    """500 x 500 lock, solid columns c mod 37 = 36 but in the square from 440 on;
    a 50 x 50 key whose even columns and last row are teeth."""
    lock = [[1 if c % 37 == 36 and not (r >= 440 and c >= 440) else 0 for c in range(500)] for r in range(500)]
    key = [[1 if l % 2 == 0 or k == 49 else 0 for l in range(50)] for k in range(50)]
    return dialogue(lock, key)


def timed(command, stdin_path, stdout_path):
    """Wall seconds and peak resident kilobytes of one run, in a new session so
    the key wait returns at once. /usr/bin/time gives the peak memory; its own
    clock counts only hundredths, so the wall time is taken around it."""
    report = stdout_path + ".time"
    with open(stdin_path, "rb") as stdin, open(stdout_path, "wb") as stdout:
        started = time.perf_counter()
        subprocess.run(["setsid", "/usr/bin/time", "-f", "%M", "-o", report] + command,
                       stdin=stdin, stdout=stdout, check=True)
        seconds = time.perf_counter() - started
    with open(report) as f:
        kilobytes = int(f.read().split()[-1])
    return seconds, kilobytes


def best(runs):
    return min(s for s, _ in runs), max(k for _, k in runs)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    keyfit = os.path.abspath(os.path.join(build, "keyfit"))
    plain = os.path.abspath(os.path.join(build, "plain_keyfit"))
    workloads = [("1 I/O-bound 1500x1500", io_bound), ("2 search-bound 600x600", search_bound),
                 ("3 late fit 500x500", late_fit)]
    print(f"best wall time of {RUNS} runs ({PLAIN_RUNS} for the plain build) and peak resident memory;")
    print("vs plain: how many times faster keyfit is; vs cat: keyfit's time over cat's;")
    print("memory: keyfit's peak over the plain build's")
    print(f"{'workload':24} {'output':>8} {'keyfit':>16} {'plain':>16} {'cat':>16} {'vs plain':>9} {'vs cat':>7} {'memory':>8}")
    with tempfile.TemporaryDirectory() as folder:
        for name, make in workloads:
            stdin_path = os.path.join(folder, "input")
            with open(stdin_path, "w") as f:
                f.write(make())
            fast_out, plain_out = os.path.join(folder, "fast"), os.path.join(folder, "plain")
            slow = best([timed([plain], stdin_path, plain_out) for _ in range(PLAIN_RUNS)])
            fast_runs, cat_runs = [], []
            for _ in range(RUNS):
                fast_runs.append(timed([keyfit], stdin_path, fast_out))
                cat_runs.append(timed(["cat", plain_out], os.devnull, os.path.join(folder, "cat")))
            fast, floor = best(fast_runs), best(cat_runs)
            if subprocess.run(["cmp", "-s", fast_out, plain_out]).returncode != 0:
                sys.exit(f"{name}: keyfit and the plain build printed different bytes")
            size = os.path.getsize(fast_out) / 1e6
            cell = lambda r: f"{r[0] * 1000:7.1f} ms {r[1] / 1024:4.0f} MB"
            print(f"{name:24} {size:6.1f}MB {cell(fast):>16} {cell(slow):>16} {cell(floor):>16} "
                  f"{slow[0] / fast[0]:8.1f}x {fast[0] / floor[0]:6.1f}x {fast[1] / slow[1]:7.2f}x")


if __name__ == "__main__":
    main()
