#!/usr/bin/env python3
"""Times keyfit on generated dialogues against cat writing the same transcript
to a tmpfs file, and against the plain printf/scanf build where that takes
less than minutes; prints time over cat's and peak memory for every row.

The first three workloads are typical inputs. The others are adversaries,
each built against a shortcut of the search: A to H 1500 x 1500 locks with
500 x 500 keys (one is a few cells off, around multiples of 64), I to Q tall,
square and wide locks, R to Z the hard families, built against work the
search did not count or storage it did not bound. All are written by
make_dialogue from tests/workloads.h, which says what each one is.

Every transcript is checked: against the plain build's bytes, or, where the
plain build would take minutes, its four results against the plain search run
on the same lock and key (bench/plain_check.cc, over all cores).

Usage: bench/workloads.py [BUILD_DIR] [PAIRS] [--cpus LIST] [--only NAMES] [--sizes SIDES]
  BUILD_DIR, PAIRS: default build 11; needs keyfit, plain_keyfit, plain_check and
    make_dialogue built there: cmake --build --preset release --target keyfit
    plain_keyfit plain_check make_dialogue; KEYFIT_MAKE_DIALOGUE names another
    make_dialogue, for a build folder without one;
  --cpus LIST: keyfit and cat run under taskset -c LIST (0 for one processor,
    0-3 for four);
  --only NAMES: the workloads whose first words are given, comma-separated (1,2,3,M);
    NAME@SIZE runs one at make_dialogue's SIZE in place of its own (R@1500,U@10000000);
  --sizes SIDES: the square families (M, N) at each of these sides
    (750,1500,3000) in place of their full size;
  --no-check: no transcript checked (for a second run of a build checked
    before, on other processors);
  --same-as BUILD_DIR: every transcript also the same, byte for byte, as that
    of the keyfit built there (a build before a change: no answer moved).
"""
import argparse
import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time


# name (its first word is make_dialogue's), whether the plain build finishes in seconds
WORKLOADS = [
    ("1 I/O-bound 1500x1500, 3x3", True),
    ("2 search-bound 600x600, 60x60", True),
    ("3 late fit 500x500, 50x50", True),
    ("A moving blocker", False),
    ("B last placement only", False),
    ("C isolated teeth, distinct rows", False),
    ("F moving blocker, no equal rows", False),
    ("G jumping blocker", False),
    ("D sparse, no fit", False),
    ("E widths 1473 and 449", False),
    ("H open lattice", False),
    ("I open column 112500x20, 56250x1", False),
    ("J open column 112500x2, 56250x1", False),
    ("K open column 40000x1, 20000x1", False),
    ("L open column 450000x20, 15000x1", False),
    ("M checkerboard, tooth out of step", False),
    ("N diagonal lattice, corner key", False),
    ("O lattice, tall 112500x20, 30000x10", False),
    ("P lattice, wide 20x200000, 10x100000", False),
    ("Q lattice, wide 20x450000, 10x225000", False),
    ("R corner pair 3000x3000, 1499x1501", False),
    ("S tall irregular 400000x2, 200000x2", False),
    ("T tall irregular, cycle 280000x2", False),
    ("U wide row 1x4000000, 1x1999999", False),
    ("V window memory 8000x1500, 3623x41", False),
    ("W corner pair 112500x20, 74999x9", False),
    ("X corner pair 3000x3000, 2991x2989", False),
    ("Y windows, tall 200000x17, 100000x17", False),
    ("Z corner pair 200x40000, 99x20001", False),
]
# The workloads whose size is the side of a square lock, which --sizes runs at
# each side it is given.
SQUARE = {"M", "N", "R", "X"}


CPUS = None
# The plain search over all cores takes days on some families at full size;
# past this, the row says that nothing checked it.
CHECK_SECONDS = 120


def pinned(command):
    return ["taskset", "-c", CPUS] + command if CPUS else command


def run(command, stdin_path, stdout_path):
    """Wall seconds of one run, in a new session so that keyfit's key wait
    returns at once."""
    command = pinned(command)
    actions = [(os.POSIX_SPAWN_OPEN, 0, stdin_path, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)]
    started = time.perf_counter()
    pid = os.posix_spawnp(command[0], command, os.environ, file_actions=actions, setsid=True)
    _, status = os.waitpid(pid, 0)
    seconds = time.perf_counter() - started
    if status != 0:
        sys.exit(f"{command[0]} ended with status {status}")
    return seconds


def peak_memory(command, stdin_path, stdout_path):
    """Peak resident kilobytes of one run, from /usr/bin/time: the kernel counts
    a child's memory from before its exec, so a small parent measures best."""
    report = stdout_path + ".time"
    with open(stdin_path, "rb") as stdin, open(stdout_path, "wb") as stdout:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + pinned(command), stdin=stdin, stdout=stdout,
                       start_new_session=True, check=True)
    with open(report) as f:
        return int(f.read().split()[-1])


REPORT = re.compile(r"^vpravo na (-?\d+), vniz na (-?\d+), |^(bez povorota|pri povorote na \d+ gradusov) kluch ne podxodit$")


def reported_placements(transcript_path):
    found = []
    with open(transcript_path, "rb") as f:
        for line in f:
            if not (line.startswith(b"vpravo") or line.endswith(b"ne podxodit\n")):
                continue
            m = REPORT.match(line.decode().rstrip("\n"))
            if m:
                found.append((int(m.group(1)), int(m.group(2))) if m.group(1) else (-1, -1))
    return found


def runs(only, sides):
    """(label, make_dialogue's arguments, plain_is_quick) of every run asked for,
    in the order of WORKLOADS; NAME@SIZE in only runs NAME at SIZE."""
    for name, plain_is_quick in WORKLOADS:
        first = name.split()[0]
        label = " ".join(w for w in name.split()[:4] if not any(ch.isdigit() for ch in w[1:]))
        for size in sorted((v.split("@")[1] for v in only if v.startswith(first + "@")), key=int):
            yield f"{label} at {size}", [first, size], plain_is_quick
        if only and first not in only:
            continue
        if sides and first in SQUARE:
            for side in sides:
                yield f"{name} {side}^2", [first, str(side)], plain_is_quick
        else:
            yield name, [first], plain_is_quick


def main():
    global CPUS
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("pairs", nargs="?", type=int, default=11)
    parser.add_argument("--cpus")
    parser.add_argument("--only", type=lambda v: set(v.split(",")), default=set())
    parser.add_argument("--sizes", type=lambda v: [int(x) for x in v.split(",")], default=[])
    parser.add_argument("--no-check", action="store_true")
    parser.add_argument("--same-as")
    options = parser.parse_args()
    build, pairs, CPUS = options.build, options.pairs, options.cpus
    keyfit, plain, check, make = (os.path.abspath(os.path.join(build, name))
                                  for name in ("keyfit", "plain_keyfit", "plain_check", "make_dialogue"))
    make = os.environ.get("KEYFIT_MAKE_DIALOGUE", make)
    if CPUS:
        print(f"keyfit and cat on processors {CPUS}")
    print(f"keyfit and cat in {pairs} alternating pairs, transcripts to tmpfs; 'over cat' is the median of the")
    print("pairs' ratios, 'spread' the least and the greatest of them; memory is keyfit's peak resident set,")
    print("against the limits of twice the storage of the lock's and key's cells plus 16 MiB (limit) and, where")
    print("the search goes to its transform, 12 times plus 64 MiB (with tr.), and how many times the first it is;")
    print("the plain build is timed once where it takes seconds")
    print(f"{'workload':40} {'output':>8} {'keyfit':>9} {'cat':>8} {'over cat':>8} {'spread':>13} {'memory':>8} "
          f"{'limit':>8} {'with tr.':>8} {'of limit':>8} {'plain':>9} {'checked against':>16}")
    folder_root = "/dev/shm" if os.path.isdir("/dev/shm") else None
    with tempfile.TemporaryDirectory(dir=folder_root) as folder:
        stdin_path = os.path.join(folder, "input")
        fast_out, cat_out, plain_out = (os.path.join(folder, n) for n in ("keyfit", "cat", "plain"))
        for name, arguments, plain_is_quick in runs(options.only, options.sizes):
            with open(stdin_path, "wb") as f:
                subprocess.run([make] + arguments, stdout=f, check=True)
            with open(stdin_path) as f:
                sizes = [int(v) for v in f.read(100).split()[:4]]
            cells_bytes = 4 * (sizes[0] * sizes[1] + sizes[2] * sizes[3])
            limit_kb = (2 * cells_bytes + 16 * 2**20) / 1024
            transform_limit_kb = (12 * cells_bytes + 64 * 2**20) / 1024

            # A first run for the checks; the memory's run warms the caches for the pairs.
            if not options.no_check or options.same_as:
                run([keyfit], stdin_path, fast_out)
            plain_ms = "-"
            if options.no_check:
                checked = "not this run"
            elif plain_is_quick:
                seconds = run([plain], stdin_path, plain_out)
                plain_ms = f"{seconds * 1000:.0f} ms"
                if subprocess.run(["cmp", "-s", fast_out, plain_out]).returncode != 0:
                    sys.exit(f"{name}: keyfit and the plain build printed different bytes")
                checked = "plain build"
            else:
                checked = "plain search"
                try:
                    with open(stdin_path, "rb") as stdin:
                        lines = subprocess.run([check], stdin=stdin, capture_output=True, check=True,
                                               timeout=CHECK_SECONDS).stdout.split(b"\n")
                    want = [tuple(int(v) for v in line.split()) for line in lines if line]
                    got = reported_placements(fast_out)
                    if got != want:
                        sys.exit(f"{name}: keyfit reported {got}, the plain search {want}")
                except subprocess.TimeoutExpired:
                    checked = "none (too slow)"
            if options.same_as:
                other_out = os.path.join(folder, "other")
                run([os.path.abspath(os.path.join(options.same_as, "keyfit"))], stdin_path, other_out)
                if subprocess.run(["cmp", "-s", fast_out, other_out]).returncode != 0:
                    sys.exit(f"{name}: keyfit and the one in {options.same_as} printed different bytes")
                checked += ", same bytes"

            peak = peak_memory([keyfit], stdin_path, fast_out)
            fast_times, cat_times, ratios = [], [], []
            for _ in range(pairs):
                seconds = run([keyfit], stdin_path, fast_out)
                floor = run(["cat", fast_out], os.devnull, cat_out)
                fast_times.append(seconds)
                cat_times.append(floor)
                ratios.append(seconds / floor)
            size = os.path.getsize(fast_out) / 1e6
            seconds = statistics.median(fast_times)
            shown = f"{seconds * 1000:6.1f} ms" if seconds < 10 else f"{seconds:7.2f} s"
            print(f"{name:40} {size:6.1f}MB {shown:>9} {statistics.median(cat_times) * 1000:5.1f} ms "
                  f"{statistics.median(ratios):8.2f} {min(ratios):6.2f}-{max(ratios):6.2f} "
                  f"{peak / 1024:5.1f} MB {limit_kb / 1024:5.1f} MB "
                  f"{transform_limit_kb / 1024:5.0f} MB {peak / limit_kb:8.2f} {plain_ms:>9} {checked:>16}", flush=True)


if __name__ == "__main__":
    main()
