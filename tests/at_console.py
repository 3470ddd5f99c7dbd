#!/usr/bin/env python3
"""Runs a command at a console: under Wine a program gets a console when its
standard input is a pseudo-terminal. The command runs in a new session with
no controlling terminal, with the pseudo-terminal as standard input, under a
timeout; what the console shows on the terminal is read and dropped.

Usage: at_console.py TIMEOUT_SECONDS COMMAND...
"""
import os
import pty
import select
import signal
import subprocess
import sys
import time


def main():
    timeout = float(sys.argv[1])
    command = sys.argv[2:]
    master, slave = pty.openpty()
    child = subprocess.Popen(command, stdin=slave, start_new_session=True)
    os.close(slave)
    deadline = time.monotonic() + timeout
    # Keep reading the terminal, so the console never blocks on a full one.
    terminal_open = True
    while child.poll() is None and time.monotonic() < deadline:
        if not terminal_open:
            time.sleep(0.05)
            continue
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                os.read(master, 65536)
            except OSError:
                terminal_open = False
    status = child.poll()
    if status is None:
        os.killpg(child.pid, signal.SIGKILL)
        child.wait()
        status = 1
        print(f"at_console.py: timed out after {timeout} s", file=sys.stderr)
    os.close(master)
    return status


if __name__ == "__main__":
    sys.exit(main())
