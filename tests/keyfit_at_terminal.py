#!/usr/bin/env python3
"""keyfit.exe under Wine at a terminal, typed at as a user types: a
pseudo-terminal is Wine's controlling terminal and standard input, so Wine
gives keyfit a console tied to it; the transcript goes to a pipe. Each case
types the whole dialogue of a hand-written transcript, each line ending in
Enter, checks the transcript and that keyfit then waits, types one closing key
and checks that keyfit ends with status 0.

Usage: keyfit_at_terminal.py KEYFIT_EXE TRANSCRIPT WINE_COMMAND...
where TRANSCRIPT is tests/transcripts/NAME, for NAME.in and NAME.out.
"""
import fcntl
import os
import pty
import select
import subprocess
import sys
import termios
import time

CLOSING_KEYS = [("letter", b"q"), ("Enter", b"\r"), ("arrow", b"\x1b[A"), ("F5", b"\x1b[15~"), ("Ctrl-C", b"\x03"),
                ("Ctrl-S", b"\x13"), ("Ctrl-Q", b"\x11")]


def run_case(command, dialogue, transcript, name, closing_key):
    master, slave = pty.openpty()

    def take_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    child = subprocess.Popen(command, stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             preexec_fn=take_terminal)
    os.close(slave)
    os.set_blocking(child.stdout.fileno(), False)
    os.set_blocking(child.stderr.fileno(), False)
    out = bytearray()
    errors = bytearray()

    # Whether the transcript has as many bytes as want, or has already gone
    # where want does not: either way there is no more to wait for.
    def reached(want):
        return len(out) >= len(want) or bytes(out) != want[:len(out)]

    # Reads the transcript and the terminal until the time is up or the
    # transcript has reached want.
    def gather(seconds, want=None):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and not (want and reached(want)):
            ready, _, _ = select.select([master, child.stdout, child.stderr], [], [], 0.05)
            if master in ready:
                try:
                    os.read(master, 65536)
                except OSError:
                    pass
            for stream, text in ((child.stdout, out), (child.stderr, errors)):
                if stream in ready:
                    text.extend(stream.read() or b"")

    # What the case saw, all at once, for its failure messages.
    def what_it_saw():
        status = child.poll()
        state = "still running" if status is None else f"ended with status {status}"
        lflag = termios.tcgetattr(master)[3]
        mode = ", ".join(f"{name} {'on' if lflag & flag else 'off'}"
                         for name, flag in (("ICANON", termios.ICANON), ("ECHO", termios.ECHO)))
        return (f"\n  keyfit.exe {state}; the terminal's mode: {mode}"
                f"\n  the transcript so far ({len(out)} bytes): {bytes(out)[-300:]!r}"
                f"\n  standard error: {bytes(errors)!r}")

    def differs(want):
        at = next((i for i, (a, b) in enumerate(zip(out, want)) if a != b), min(len(out), len(want)))
        line = bytes(out).rfind(b"\n", 0, at) + 1
        return (f"{len(out)} bytes received, {len(want)} wanted, the first difference at byte {at}:"
                f"\n  received {bytes(out)[line:line + 120]!r}\n  wanted   {want[line:line + 120]!r}")

    failures = []
    try:
        first_prompt = transcript[:transcript.index(b"\n") + 1]
        gather(20, first_prompt)
        if bytes(out) != first_prompt:
            failures.append(f"the first prompt: {differs(first_prompt)}{what_it_saw()}")
            return False
        # Typing starts once Wine's console has taken the terminal over.
        deadline = time.monotonic() + 10
        while termios.tcgetattr(master)[3] & termios.ICANON and time.monotonic() < deadline:
            gather(0.02)
        os.write(master, dialogue)
        gather(20, transcript)
        if bytes(out) != transcript:
            failures.append(f"the transcript: {differs(transcript)}{what_it_saw()}")
            return False
        gather(0.5)
        if child.poll() is not None:
            failures.append(f"it did not wait for a key{what_it_saw()}")
        os.write(master, closing_key)
        pressed = time.monotonic()
        try:
            status = child.wait(10)
        except subprocess.TimeoutExpired:
            failures.append(f"the key did not end the wait{what_it_saw()}")
            status = None
        else:
            if time.monotonic() - pressed > 3:
                failures.append("the wait ended late")
        if status not in (None, 0):
            failures.append(f"exit status {status}{what_it_saw()}")
        gather(0.2)
        if errors:
            failures.append(f"standard error {bytes(errors)!r}")
    finally:
        for failure in failures:
            print(f"{name}: {failure}", file=sys.stderr)
        if child.poll() is None:
            child.kill()
            child.wait()
        os.close(master)
    return not failures


def main():
    command = sys.argv[3:] + [sys.argv[1]]
    with open(sys.argv[2] + ".in", "rb") as typed, open(sys.argv[2] + ".out", "rb") as answered:
        # At a terminal, Enter sends CR.
        dialogue = typed.read().replace(b"\n", b"\r")
        transcript = answered.read()
    results = [run_case(command, dialogue, transcript, name, key) for name, key in CLOSING_KEYS]
    print(f"{results.count(True)} of {len(results)} closing keys end the wait with status 0")
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
