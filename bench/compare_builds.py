#!/usr/bin/env python3
"""Compares keyfit from two build folders on the dialogues of bench/workloads.py:
keyfit's wall time from rounds of workloads.py that alternate between the two
builds (each round gives the best of its runs; the median over the rounds is
reported, so a busy spell of the machine hits both builds alike), and the
instructions each keyfit executes under callgrind, which the machine's load
does not change.

Usage: bench/compare_builds.py BEFORE_DIR AFTER_DIR [ROUNDS]   (default 5;
needs keyfit, plain_keyfit and plain_check built in both folders,
make_dialogue in AFTER_DIR, and valgrind)
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile

ROW = re.compile(r"^(\d) .*?\s([\d.]+)MB\s+([\d.]+) ms")


def keyfit_times(build, make_dialogue):
    """keyfit's time on workloads 1 to 3 in one run of workloads.py, on the
    dialogues that make_dialogue writes (the others take minutes)."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "workloads.py")
    out = subprocess.run([sys.executable, script, build, "--only", "1,2,3"], capture_output=True, text=True, check=True,
                         env=dict(os.environ, KEYFIT_MAKE_DIALOGUE=make_dialogue)).stdout
    return {m.group(1): float(m.group(3)) for m in map(ROW.match, out.splitlines()) if m}


def instructions(keyfit, stdin_path):
    with tempfile.NamedTemporaryFile() as profile, open(stdin_path, "rb") as stdin:
        err = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={profile.name}", keyfit],
                             stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                             start_new_session=True, check=True).stderr
    return int(re.search(r"Collected : (\d+)", err).group(1))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    before, after = sys.argv[1], sys.argv[2]
    # The after build's, which writes the same dialogues for both.
    make_dialogue = os.path.abspath(os.path.join(after, "make_dialogue"))
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    times = {before: [], after: []}
    for r in range(rounds):
        for build in (before, after) if r % 2 == 0 else (after, before):
            times[build].append(keyfit_times(build, make_dialogue))
            print(f"round {r + 1} {build}: " + ", ".join(f"{k}: {v} ms" for k, v in sorted(times[build][-1].items())),
                  flush=True)
    print(f"{'workload':9} {'before ms':>10} {'after ms':>10} {'change':>7} {'before Ir':>14} {'after Ir':>14} {'change':>7}")
    with tempfile.TemporaryDirectory() as folder:
        for name in ("1", "2", "3"):
            stdin_path = os.path.join(folder, "input")
            with open(stdin_path, "wb") as f:
                subprocess.run([make_dialogue, name], stdout=f, check=True)
            t0 = statistics.median(t[name] for t in times[before])
            t1 = statistics.median(t[name] for t in times[after])
            i0 = instructions(os.path.abspath(os.path.join(before, "keyfit")), stdin_path)
            i1 = instructions(os.path.abspath(os.path.join(after, "keyfit")), stdin_path)
            print(f"{name:9} {t0:10.1f} {t1:10.1f} {(t1 / t0 - 1) * 100:+6.1f}% {i0:14,} {i1:14,} "
                  f"{(i1 / i0 - 1) * 100:+6.2f}%")


if __name__ == "__main__":
    main()
