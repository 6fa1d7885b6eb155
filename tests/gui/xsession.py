"""A private X server with one program in it, and what the tests read back from it.

Every session starts its own Xvfb on a display number of the server's choosing (-displayfd),
so sessions can run side by side. Everything started here is ended on the way out, and also dies
with the test process if that is killed (PR_SET_PDEATHSIG).
"""

import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import time

from pictures import BACKGROUND, Failure, parse_xwd


def _die_with_parent():
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_PDEATHSIG = 1
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def _threads_sleep(pid):
    """Whether every thread of process `pid` is asleep (state S in /proc)."""
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/stat") as stat:
                if stat.read().rsplit(")", 1)[1].split()[0] != "S":
                    return False
    except FileNotFoundError:  # a thread or the process ended while we looked
        return False
    return True


def missing_tools():
    """What the tests need and this machine lacks, as a message; empty when nothing is missing."""
    missing = [tool for tool in ("Xvfb", "xdotool", "xwininfo", "xprop", "xwd")
               if shutil.which(tool) is None]
    return f"missing {', '.join(missing)}: run tools/install-deps" if missing else ""


def poll(condition, what, timeout=20.0, interval=0.05):
    """Calls condition() until it returns something true, and returns that; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


class XSession:
    def __init__(self, screen="1280x1024x24"):
        self.screen = screen
        self.server = None
        self.program = None
        self.env = None
        self.stderr_path = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        try:
            self.server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen,
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                preexec_fn=_die_with_parent)
            os.close(write_end)
            write_end = None
            number = b""
            deadline = time.monotonic() + 20
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_end], [], [], left)[0]:
                    raise Failure("Xvfb did not report its display")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise Failure("Xvfb ended: " + self.server.stderr.read().decode(errors="replace"))
                number += chunk
        except BaseException:
            self.__exit__(None, None, None)
            raise
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip())
        self.env.pop("XAUTHORITY", None)
        # A program that was the server's very first client now and then failed to open the
        # display; once one client has got in, they all do.
        try:
            poll(lambda: self.run("xwininfo", "-root", check=False).returncode == 0,
                 "Xvfb to accept clients")
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for process in (self.program, self.server):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self.server is not None and self.server.stderr is not None:
            self.server.stderr.close()
        return False

    # -- running things on the display -------------------------------------------------------

    def run(self, *command, check=True):
        result = subprocess.run(command, env=self.env, capture_output=True, timeout=30)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(command)} failed ({result.returncode}): "
                          + result.stderr.decode(errors="replace"))
        return result

    def start(self, *command, cwd=None, env=None, stderr_path=None):
        """Starts the program on the display, with `env` added to its environment only. Its
        standard error goes to a pipe, or to the file `stderr_path` when it may say a lot."""
        self.stderr_path = stderr_path
        stderr = subprocess.PIPE if stderr_path is None else open(stderr_path, "wb")
        try:
            self.program = subprocess.Popen(command, env=dict(self.env, **(env or {})), cwd=cwd,
                                            stdout=subprocess.DEVNULL, stderr=stderr,
                                            preexec_fn=_die_with_parent)
        finally:
            if stderr_path is not None:
                stderr.close()

    def program_errors(self):
        """What the program has said on standard error, once it has ended."""
        if self.stderr_path is None:
            return self.program.stderr.read().decode(errors="replace")
        with open(self.stderr_path, "rb") as said:
            return said.read().decode(errors="replace")

    def asleep(self):
        """Whether the program and the X server both wait for something to do: every thread of
        both sleeps. A program that is still handling what it was sent, or is waiting for its
        turn on a busy machine, has a thread that runs or is ready to; so has a server that has
        input to pass on."""
        return all(_threads_sleep(process.pid) for process in (self.server, self.program))

    def program_alive(self):
        if self.program.poll() is not None:
            server = ("running" if self.server.poll() is None
                      else f"ended with status {self.server.returncode}")
            raise Failure(f"the program ended with status {self.program.returncode} "
                          f"(Xvfb on {self.env['DISPLAY']} {server}): " + self.program_errors())
        return True

    # -- windows -----------------------------------------------------------------------------

    def top_level_windows(self):
        out = self.run("xwininfo", "-root", "-children").stdout.decode("latin-1")
        return [int(m.group(1), 16) for m in re.finditer(r"^\s+(0x[0-9a-f]+)\s", out, re.M)]

    def window_info(self, window):
        out = self.run("xwininfo", "-id", hex(window)).stdout.decode("latin-1")

        def number(label):
            return int(re.search(rf"^\s*{label}:\s*(-?\d+)", out, re.M).group(1))

        return {"x": number("Absolute upper-left X"), "y": number("Absolute upper-left Y"),
                "width": number("Width"), "height": number("Height"),
                "viewable": re.search(r"Map State:\s*IsViewable", out) is not None}

    def viewable_windows(self):
        return [w for w in self.top_level_windows() if self.window_info(w)["viewable"]]

    def text_property(self, window, name):
        """(type, bytes) of an 8-bit property, or None when the window does not have it."""
        out = self.run("xprop", "-id", hex(window), "-f", name, "8x", " $0+", name).stdout
        out = out.decode("latin-1").strip()
        match = re.fullmatch(rf"{re.escape(name)}\((\w+)\)\s*(.*)", out, re.S)
        if match is None:
            return None
        values = [v.strip() for v in match.group(2).split(",") if v.strip()]
        return match.group(1), bytes(int(v, 16) for v in values)

    # -- keys and pictures -------------------------------------------------------------------

    def focus(self, window):
        self.run("xdotool", "windowfocus", "--sync", str(window))

    def keys(self, *keys):
        self.run("xdotool", "key", "--delay", "5", *keys)

    def picture(self, window):
        return parse_xwd(self.run("xwd", "-silent", "-id", hex(window)).stdout)


# -- titles and pictures -----------------------------------------------------------------------

def decode_title(kind, raw):
    if kind == "STRING":
        return raw.decode("latin-1")  # ICCCM: STRING is ISO 8859-1
    if kind == "UTF8_STRING":
        return raw.decode("utf-8")
    raise Failure(f"title stored as {kind}, which the test cannot read")


def settled(x, window, picture, quiet=0.3):
    """The window's picture once it has not changed for `quiet` seconds, starting from `picture`,
    with the program and the server asleep at every look. (Pictures alike are not enough: a
    program on a busy machine can take longer than a few reads to draw what it was sent.)"""
    previous, since = [picture], [time.monotonic()]

    def still():
        asleep = x.program_alive() and x.asleep()
        current = x.picture(window)
        if current != previous[0] or not asleep:
            previous[0], since[0] = current, time.monotonic()
            return None
        return current if time.monotonic() - since[0] >= quiet else None

    return poll(still, "the picture to hold still")


def wait_for_change(x, window, before, what):
    """The window's next picture that differs from `before`, once it holds still."""
    def changed():
        x.program_alive()
        picture = x.picture(window)
        return picture if picture != before else None

    return settled(x, window, poll(changed, what))


def wait_for_picture(x, window, expected, what):
    """Waits until the window shows exactly `expected`; on time-out says how far it is off."""
    last = []

    def same():
        x.program_alive()
        last[:] = [x.picture(window)]
        return last[0] == expected

    try:
        poll(same, what)
    except Failure as failure:
        diff = last[0].differing_pixels(expected) if last else []
        examples = ", ".join(f"{p}: {last[0].pixel(*p)} not {expected.pixel(*p)}" for p in diff[:5])
        raise Failure(f"{failure}; {len(diff)} pixels differ, e.g. {examples}") from None


def shows_background(picture):
    target, at = bytes(BACKGROUND), -1
    while (at := picture.rgb.find(target, at + 1)) >= 0:
        if at % 3 == 0:
            return True
    return False


def first_frame(x, window):
    """The first picture drawn, once it holds still (an expose could still redraw it)."""
    def drawn():
        x.program_alive()
        picture = x.picture(window)
        return picture if shows_background(picture) else None

    return settled(x, window, poll(drawn, "the first frame"))
