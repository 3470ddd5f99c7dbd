#!/usr/bin/env python3
"""Times keyfit on generated dialogues against cat writing the same transcript
to a tmpfs file, and against the plain printf/scanf build where that takes
less than minutes; prints time over cat's and peak memory for every row.

The first three workloads are typical inputs. The others are adversaries,
each built against a shortcut of the search (see bench/search_bench.cc):
1500 x 1500 locks with 500 x 500 keys (one is a few cells off, around
multiples of 64).

Every transcript is checked: against the plain build's bytes, or, where the
plain build would take minutes, its four results against the plain search run
on the same lock and key (bench/plain_check.cc, over all cores).

Usage: bench/workloads.py [BUILD_DIR] [PAIRS]   (default: build 11; needs
keyfit, plain_keyfit and plain_check built there:
cmake --build --preset release --target keyfit plain_keyfit plain_check)
"""
import os
import random
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time


def cells(rows):
    return "\n".join(" ".join(str(v) for v in row) for row in rows) + "\n"


def dialogue(lock, key):
    return f"{len(lock)} {len(lock[0])}\n{len(key)} {len(key[0])}\n" + cells(lock) + cells(key)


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


def diagonal_key(size):
    return [[1 if k == l else 0 for l in range(size)] for k in range(size)]


def moving_blocker():
    """Solid columns c mod 500 = 0, a diagonal key: at each placement one key
    row clashes, one row higher at each column offset. Nothing fits."""
    lock = [[1 if c % 500 == 0 else 0 for c in range(1500)] for _ in range(1500)]
    return dialogue(lock, diagonal_key(500))


def last_placement():
    """The same, plus a solid diagonal over rows 0 to 999 and an open cell at
    1000, 1000: only the very last placement fits the key as entered."""
    lock = [[1 if c % 500 == 0 or (r == c and r < 1000) else 0 for c in range(1500)] for r in range(1500)]
    lock[1000][1000] = 0
    return dialogue(lock, diagonal_key(500))


def distinct_rows():
    """The moving blocker with one more solid cell in each row, at column
    7919 r mod 1500: no two lock rows are equal."""
    lock = [[1 if c % 500 == 0 or c == r * 7919 % 1500 else 0 for c in range(1500)] for r in range(1500)]
    return dialogue(lock, diagonal_key(500))


def jumping_blocker():
    """Solid columns c mod 500 = 0, a key of one tooth a row at a random
    column: the row that clashes jumps to an unrelated row at each step."""
    rng = random.Random(4)
    column = list(range(500))
    rng.shuffle(column)
    lock = [[1 if c % 500 == 0 else 0 for c in range(1500)] for _ in range(1500)]
    return dialogue(lock, [[1 if l == column[k] else 0 for l in range(500)] for k in range(500)])


def isolated_teeth():
    """Even columns solid but 5% open, a solid row every 500; key rows all
    different, random isolated teeth on even columns, empty cells 2."""
    rng = random.Random(2)
    lock = [[7 if (c % 2 == 0 and rng.random() >= 0.05) or r % 500 == 499 else 0 for c in range(1500)]
            for r in range(1500)]
    key = [[1 if l % 2 == 0 and rng.random() < 0.5 else 2 for l in range(500)] for _ in range(500)]
    return dialogue(lock, key)


def sparse_no_fit():
    """1% solid lock, 1% teeth key: nothing fits, many rows to a clash."""
    rng = random.Random(3)
    lock = [[1 if rng.random() < 0.01 else 0 for _ in range(1500)] for _ in range(1500)]
    key = [[1 if rng.random() < 0.01 else 0 for _ in range(500)] for _ in range(500)]
    return dialogue(lock, key)


def word_edges():
    """1473 x 1473 lock with solid columns c mod 449 = 448 (values 2 and -5),
    a 449 x 449 key of diagonal bands of 65 teeth, other cells 7."""
    lock = [[(-5 if r % 3 == 0 else 2) if c % 449 == 448 else 0 for c in range(1473)] for r in range(1473)]
    key = [[1 if (l - k) % 449 < 65 and (l - k) % 65 != 3 else 7 for l in range(449)] for k in range(449)]
    return dialogue(lock, key)


def open_lattice():
    """Solid on every even row and even column but for the cells of odd row
    and odd column, 250 of which are solid too; key teeth at random on even
    rows and even columns. In every orientation three placements in four clash
    at once and the fourth clashes at only a few teeth, too late for the
    placement-by-placement budget; every tooth row then has teeth in nearly
    every byte and every lock row is dense: the worst case of the search a row
    offset at a time."""
    rng = random.Random(5)
    lock = [[1 if r % 2 == 0 or c % 2 == 0 else 0 for c in range(1500)] for r in range(1500)]
    for _ in range(250):
        lock[rng.randrange(1, 1500, 2)][rng.randrange(1, 1500, 2)] = 1
    key = [[1 if k % 2 == 0 and l % 2 == 0 and rng.random() < 0.5 else 0 for l in range(500)] for k in range(500)]
    return dialogue(lock, key)


# name, generator, whether the plain build finishes in seconds
WORKLOADS = [
    ("1 I/O-bound 1500x1500, 3x3", io_bound, True),
    ("2 search-bound 600x600, 60x60", search_bound, True),
    ("3 late fit 500x500, 50x50", late_fit, True),
    ("A moving blocker", moving_blocker, False),
    ("B last placement only", last_placement, False),
    ("C isolated teeth, distinct rows", isolated_teeth, False),
    ("F moving blocker, no equal rows", distinct_rows, False),
    ("G jumping blocker", jumping_blocker, False),
    ("D sparse, no fit", sparse_no_fit, False),
    ("E widths 1473 and 449", word_edges, False),
    ("H open lattice", open_lattice, False),
]


def run(command, stdin_path, stdout_path):
    """Wall seconds of one run, in a new session so that keyfit's key wait
    returns at once."""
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
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + command, stdin=stdin, stdout=stdout,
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


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 11
    keyfit, plain, check = (os.path.abspath(os.path.join(build, name)) for name in ("keyfit", "plain_keyfit", "plain_check"))
    print(f"keyfit and cat in {pairs} alternating pairs, transcripts to tmpfs; 'over cat' is the median of the")
    print("pairs' ratios; memory is keyfit's peak resident set, against the limit of twice the storage of the lock's")
    print("and key's cells plus 16 MiB; the plain build is timed once where it takes seconds")
    print(f"{'workload':33} {'output':>8} {'keyfit':>9} {'cat':>8} {'over cat':>8} {'memory':>8} {'limit':>8} "
          f"{'plain':>9} {'checked against':>16}")
    folder_root = "/dev/shm" if os.path.isdir("/dev/shm") else None
    with tempfile.TemporaryDirectory(dir=folder_root) as folder:
        stdin_path = os.path.join(folder, "input")
        fast_out, cat_out, plain_out = (os.path.join(folder, n) for n in ("keyfit", "cat", "plain"))
        for name, make, plain_is_quick in WORKLOADS:
            # Made by a child of its own, so that this process stays small.
            with open(stdin_path, "wb") as f:
                subprocess.run([sys.executable, __file__, "--make", make.__name__], stdout=f, check=True)
            with open(stdin_path) as f:
                sizes = [int(v) for v in f.read(100).split()[:4]]
            cells_bytes = 4 * (sizes[0] * sizes[1] + sizes[2] * sizes[3])
            limit_kb = (2 * cells_bytes + 16 * 2**20) / 1024

            run([keyfit], stdin_path, fast_out)
            plain_ms = "-"
            if plain_is_quick:
                seconds = run([plain], stdin_path, plain_out)
                plain_ms = f"{seconds * 1000:.0f} ms"
                if subprocess.run(["cmp", "-s", fast_out, plain_out]).returncode != 0:
                    sys.exit(f"{name}: keyfit and the plain build printed different bytes")
                checked = "plain build"
            else:
                with open(stdin_path, "rb") as stdin:
                    lines = subprocess.run([check], stdin=stdin, capture_output=True, check=True).stdout.split(b"\n")
                want = [tuple(int(v) for v in line.split()) for line in lines if line]
                got = reported_placements(fast_out)
                if got != want:
                    sys.exit(f"{name}: keyfit reported {got}, the plain search {want}")
                checked = "plain search"

            peak = peak_memory([keyfit], stdin_path, fast_out)
            fast_times, cat_times, ratios = [], [], []
            for _ in range(pairs):
                seconds = run([keyfit], stdin_path, fast_out)
                floor = run(["cat", fast_out], os.devnull, cat_out)
                fast_times.append(seconds)
                cat_times.append(floor)
                ratios.append(seconds / floor)
            size = os.path.getsize(fast_out) / 1e6
            print(f"{name:33} {size:6.1f}MB {statistics.median(fast_times) * 1000:6.1f} ms "
                  f"{statistics.median(cat_times) * 1000:5.1f} ms {statistics.median(ratios):8.2f} "
                  f"{peak / 1024:5.1f} MB {limit_kb / 1024:5.1f} MB {plain_ms:>9} {checked:>16}", flush=True)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--make":
        sys.stdout.write(globals()[sys.argv[2]]())
    else:
        main()
