#!/usr/bin/env python3
"""What a windowed program does with command lines that GLUT cannot or need not take.

The command line goes to GLUT unchanged. Where GLUT cannot open a display or misses an option's
value, it prints its own message and the program ends with status 1; options it does not know, and
a -geometry it cannot read, are passed over and the window opens as usual. Never a crash.
"""

import argparse
import os
import signal
import subprocess
import sys

from pictures import Failure
from xsession import XSession, poll

FAILS, RUNS = "fails", "runs"

# name, display for the program ("ours", "none" or a display name), arguments, outcome, message
CASES = [
    ("no DISPLAY at all", "none", [], FAILS, "failed to open display ''"),
    ("-display pointing nowhere", "ours", ["-display", ":61999"], FAILS, "failed to open display ':61999'"),
    ("-display without a name", "ours", ["-display"], FAILS, "-display parameter must be followed by display name"),
    ("-geometry without a value", "ours", ["-geometry"], FAILS, "-geometry parameter must be followed by"),
    ("malformed -geometry", "ours", ["-geometry", "wide+tall"], RUNS, None),
    ("options GLUT does not know", "ours", ["--speed", "3", "-q", "extra"], RUNS, None),
    ("-display naming the server", "argument", [], RUNS, None),
]


def check_case(session, program, size, name, display, args, outcome, message):
    env = dict(session.env)
    command = [program, *args]
    if display == "none":
        env.pop("DISPLAY", None)
    elif display == "argument":
        command += ["-display", env.pop("DISPLAY")]
    if outcome == FAILS:
        result = subprocess.run(command, env=env, capture_output=True, timeout=30)
        err = result.stderr.decode(errors="replace")
        if result.returncode != 1 or message not in err or "freeglut" not in err:
            raise Failure(f"{name}: expected GLUT's message '{message}' and status 1, "
                          f"got status {result.returncode}: {err!r}")
        return
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        def opened():
            if process.poll() is not None:
                raise Failure(f"{name}: ended with status {process.returncode}: "
                              + process.stderr.read().decode(errors="replace"))
            windows = session.viewable_windows()
            return windows[0] if windows else None

        window = poll(opened, f"{name}: a window")
        info = session.window_info(window)
        if (info["width"], info["height"]) != size:
            raise Failure(f"{name}: window is {info['width']}x{info['height']}, expected {size}")
    finally:
        if process.poll() is None:
            process.terminate()
        process.wait(timeout=10)
        process.stderr.close()
    if process.returncode != -signal.SIGTERM:
        raise Failure(f"{name}: ended with status {process.returncode} instead of by SIGTERM")
    poll(lambda: not session.viewable_windows(), f"{name}: the window to close")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--size", required=True, help="the program's window size, WxH")
    options = parser.parse_args()
    size = tuple(int(n) for n in options.size.split("x"))
    failures = 0
    with XSession() as session:
        for case in CASES:
            try:
                check_case(session, options.program, size, *case)
                print(f"ok   {case[0]}")
            except Failure as failure:
                failures += 1
                print(f"FAIL {failure}")
    print(f"{len(CASES) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
