#!/usr/bin/env python3
"""The sanitizer build of cloth_studio under a flood of random events from a logged seed.

Every key but Escape (Control with letters too, and keys beyond ASCII), left and right drags, the
wheel, window sizes from a few pixels to the whole screen, scene switches, play and pause. The
studio runs in a folder of its own, where each "k" saves a script and a state. It passes when the
sanitizers say nothing, every "k" left its two files there and nothing else, and Escape still
ends the studio with status 0.

A click on one of the lab's text fields gives it every key until Enter or a click elsewhere, so a
"k" typed then saves nothing. Each "k" therefore comes right after a Return, which leaves any field.

Leaks are reported for the studio's own code only: tests/gui/lsan.supp names the system's GL,
GLUT and X libraries. Mesa's driver is loaded with dlopen and unloaded before the leak check,
which would leave its blocks without a library name to suppress them by; the driver is preloaded
so that it stays until the end.

Run it again with the seed it prints: --seed N.
"""

import argparse
import glob
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time

from pictures import Failure
from xsession import XSession, first_frame, missing_tools, poll

SCREEN = (1280, 1024)

# Keys by X keysym name: printable ASCII, control characters, keys beyond ASCII and keys that give
# no character. Escape quits, and so do Control with [ and with 3 (both give the escape byte).
PRINTABLE = (
    "space exclam quotedbl numbersign dollar percent ampersand apostrophe parenleft parenright "
    "asterisk plus comma minus period slash 0 1 2 3 4 5 6 7 8 9 colon semicolon less equal "
    "greater question at bracketleft backslash bracketright asciicircum underscore grave "
    "braceleft bar braceright asciitilde".split()
    + [chr(c) for c in range(ord("a"), ord("z") + 1)]
    + [chr(c) for c in range(ord("A"), ord("Z") + 1)])
CONTROL = ["ctrl+" + chr(c) for c in range(ord("a"), ord("z") + 1)]
OTHER = ("Return Tab BackSpace Delete eacute udiaeresis ssharp sterling yen F1 F2 F3 F4 F5 F6 "
         "F7 F8 F9 F10 F11 F12 Up Down Left Right Home End Prior Next Insert".split())
KEYS = PRINTABLE + CONTROL + OTHER
QUITS = {"Escape", "ctrl+bracketleft", "ctrl+3"}
SAVE = ("Return", "k")  # a save that no text field takes
assert not QUITS & set(KEYS)

EVENTS_PER_CALL = 25  # events sent by one run of xdotool
SANITIZER_SAID = re.compile(r"ERROR: (Address|Leak|Undefined)Sanitizer|runtime error:|"
                            r"SUMMARY: \w+Sanitizer")


class Events:
    """Random events as xdotool commands, with what the test needs to know about them."""

    def __init__(self, rng, window, size):
        self.rng, self.window = rng, str(window)
        self.width, self.height = size
        self.saves = 0  # presses of "k"
        self.kinds = {}

    def point(self):
        # Now and then just past the right or bottom edge, where a drag goes on. (xdotool would
        # read a point left of or above the window as options.)
        margin = 20 if self.rng.random() < 0.1 else 0
        return (str(self.rng.randint(0, self.width + margin - 1)),
                str(self.rng.randint(0, self.height + margin - 1)))

    def key(self):
        name = self.rng.choice(KEYS)
        if name == "k":
            self.saves += 1
            return ["key", "--delay", "1", *SAVE]
        return ["key", "--delay", "1", name]

    def drag(self):
        button = self.rng.choice("13")
        command = ["mousemove", "--window", self.window, *self.point(), "mousedown", button]
        for _ in range(self.rng.randint(1, 6)):
            command += ["mousemove", "--window", self.window, *self.point()]
        return command + ["mouseup", button]

    def wheel(self):
        notches = ["click", self.rng.choice("45")] * self.rng.randint(1, 5)
        return ["mousemove", "--window", self.window, *self.point(), *notches]

    def resize(self):
        roll = self.rng.random()
        if roll < 0.35:
            self.width, self.height = self.rng.randint(1, 8), self.rng.randint(1, 8)
        elif roll < 0.55:
            self.width, self.height = SCREEN
        else:
            self.width, self.height = self.rng.randint(1, SCREEN[0]), self.rng.randint(1, SCREEN[1])
        return ["windowsize", self.window, str(self.width), str(self.height)]

    def scene(self):
        return ["key", "--delay", "1", str(self.rng.randint(1, 7))]

    def play(self):
        return ["key", "--delay", "1", "space"]

    def next(self):
        kinds = (("key", self.key, 60), ("drag", self.drag, 12), ("wheel", self.wheel, 8),
                 ("resize", self.resize, 4), ("scene", self.scene, 8), ("play", self.play, 8))
        name, make, _ = self.rng.choices(kinds, weights=[k[2] for k in kinds])[0]
        self.kinds[name] = self.kinds.get(name, 0) + 1
        return make()


def scripts_in(folder):
    return sum(name.endswith(".keys") for name in os.listdir(folder))


def sanitizer_environment(program, suppressions):
    """The studio's environment: every report fatal, leaks in the system's graphics suppressed."""
    env = {
        # Two frames of each allocation's stack, the allocator and its caller: a suppression
        # matches a leak if it names any frame, and every callback of the studio is called from
        # GLUT, so longer stacks would suppress the studio's own leaks too.
        "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=0:halt_on_error=1:malloc_context_size=2",
        "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
        "LSAN_OPTIONS": f"suppressions={suppressions}:print_suppressions=0",
    }
    linked = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    asan = re.search(r"libasan\.so\S*\s+=>\s+(\S+)", linked)
    drivers = sorted(glob.glob("/usr/lib/*/dri/swrast_dri.so") + glob.glob("/usr/lib/dri/swrast_dri.so"))
    if asan is None:
        raise Failure(f"{program} is not built with AddressSanitizer")
    # The sanitizer's runtime must come first of all libraries.
    env["LD_PRELOAD"] = " ".join([asan.group(1)] + drivers[:1])
    return env


def run(args, seed):
    rng = random.Random(seed)
    with tempfile.TemporaryDirectory() as scratch, XSession() as x:
        folder = os.path.join(scratch, "studio")
        os.mkdir(folder)
        said = os.path.join(scratch, "studio.err")
        x.start(args.program, cwd=folder, env=sanitizer_environment(args.program, args.suppressions),
                stderr_path=said)
        windows = poll(lambda: x.program_alive() and x.viewable_windows(), "the window to be mapped",
                       timeout=60)
        window = windows[0]
        info = x.window_info(window)
        first_frame(x, window)
        x.focus(window)

        events = Events(rng, window, (info["width"], info["height"]))
        started = time.monotonic()
        sent = 0
        while sent < args.events:
            command = []
            for _ in range(min(EVENTS_PER_CALL, args.events - sent)):
                command += events.next()
                sent += 1
            try:
                x.run("xdotool", *command)
            except Failure:
                time.sleep(1)
                x.program_alive()  # a studio that ended says why
                raise
        # One more "k": once its files are there, the studio has handled every event before it.
        x.focus(window)
        x.keys(*SAVE)
        events.saves += 1
        poll(lambda: x.program_alive() and scripts_in(folder) == events.saves,
             "the studio to handle every event and save once more", timeout=180)
        print(f"{sent} events in {time.monotonic() - started:.0f} s: "
              + ", ".join(f"{n} {k}" for k, n in sorted(events.kinds.items()))
              + f"; {events.saves} presses of k")

        x.focus(window)
        x.keys("Escape")
        poll(lambda: x.program.poll() is not None, "Escape to end the studio", timeout=120)
        errors = x.program_errors()
        if SANITIZER_SAID.search(errors):
            raise Failure("the sanitizers reported:\n" + errors)
        if x.program.returncode != 0:
            raise Failure(f"the studio ended with status {x.program.returncode}:\n{errors}")

        saved = sorted(os.listdir(folder))
        stems = sorted({os.path.splitext(name)[0] for name in saved})
        want = sorted([stem + ".csv" for stem in stems] + [stem + ".keys" for stem in stems])
        if saved != want:
            raise Failure(f"the studio's folder holds more than pairs of saves: {saved}")
        if len(stems) != events.saves:
            raise Failure(f"{events.saves} presses of k saved {len(stems)} pairs of files")
        print(f"{len(stems)} saves in the studio's folder, each a .keys and a .csv")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="cloth_studio built with the sanitizers")
    parser.add_argument("--suppressions", required=True, help="LeakSanitizer's suppressions")
    parser.add_argument("--seed", type=int, help="default: a new one, printed")
    parser.add_argument("--events", type=int, default=3000)
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    missing = missing_tools()
    if missing:
        print(missing, file=sys.stderr)
        return 1
    seed = args.seed if args.seed is not None else int.from_bytes(os.urandom(4), "big")
    print(f"seed {seed} (again: --seed {seed})", flush=True)
    try:
        run(args, seed)
    except Failure as failure:
        print(f"FAIL with seed {seed}: {failure}", file=sys.stderr)
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
