#!/usr/bin/env python3
"""End-to-end tests of cloth_studio under a private Xvfb, one case per run (--case).

Keys go in through XTEST (xdotool), the mouse too; pictures come out through xwd, titles through
xprop. Where the studio's state is the point, the test saves it with "k" (the studio writes the
recorded script and the state as clothsim --state does) and reads the files back.
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from camera import Camera
from pictures import BACKGROUND, Failure
from xsession import (XSession, decode_title, first_frame, missing_tools, poll, settled,
                      wait_for_change, wait_for_picture)

# The built-in lessons' files, which the studio has built in.
LESSONS = Path(__file__).resolve().parents[2] / "lessons"

# The studio's own colours, 8 bits a channel: its panels, its alarm, its relaxed cells, the text
# of a step over its limit, the ground of its text, its controls, its open lists of choices, its
# buttons, the frame around what a lesson points at and the mark of a question's right answer.
PANEL = (31, 31, 41)
ALARM = (178, 20, 20)
RELAXED = (38, 89, 217)
WARNING = (255, 102, 102)
INK = (242, 242, 242)
FIELD = (51, 61, 92)
LIST = (20, 20, 28)
BUTTON = (61, 92, 153)
LOOK = (255, 184, 31)
RIGHT = (64, 217, 115)
# The lab's ground and the lines on it (picture/obstacle_mesh.hpp), and its sphere's colour, which
# the light scales by a share from the ambient light's up to 1.
GROUND = (133, 140, 122)
GROUND_LINE = (92, 99, 84)
SPHERE = (0.85, 0.55, 0.3)
AMBIENT_LIGHT = 0.35
# The energy graph's: its plot's ground, the lines of the decades of its log scale, its curves.
PLOT = (13, 13, 18)
DECADE = (48, 48, 70)
CURVES = {"kinetic": (245, 96, 64), "gravitational": (77, 158, 255), "elastic": (92, 214, 92),
          "total": (250, 214, 51)}
# A second cloth's lines over the cloth and its curve in the graph; a tab of the lab not chosen.
SECOND = (255, 51, 255)
TAB = (41, 41, 56)


def matches(picture, colour, tolerance=1, box=None):
    """(x, y) of the pixels within `tolerance` of `colour` in every channel, within `box`
    ((left, top, right, bottom), the right and bottom edges excluded) when given."""
    left, top, right, bottom = box or (0, 0, picture.width, picture.height)
    rgb, found = picture.rgb, []
    for y in range(top, bottom):
        for k in range(3 * (y * picture.width + left), 3 * (y * picture.width + right), 3):
            if (abs(rgb[k] - colour[0]) <= tolerance and abs(rgb[k + 1] - colour[1]) <= tolerance
                    and abs(rgb[k + 2] - colour[2]) <= tolerance):
                found.append((k // 3 % picture.width, y))
    return found


def count(picture, colour, tolerance=1, box=None):
    """How many pixels are within `tolerance` of `colour` in every channel (within `box`)."""
    return len(matches(picture, colour, tolerance, box))


MARGIN = 8  # pixels between the panels and what lies beside them
SCREEN = "1366x768x24"


def left_panels(picture):
    """The panels down the window's left edge, each (left, top, right, bottom): the status at the
    top, the lessons under it while they are shown (else None), the hint at the bottom. A panel's
    padding, just inside its left edge, is all of the panel's colour."""
    inside = MARGIN + 1
    rows = bands({y for y in range(picture.height) if picture.pixel(inside, y) == PANEL})
    if len(rows) not in (2, 3):
        raise Failure(f"{len(rows)} panels down the left edge, expected the status, the hint and "
                      "maybe the lessons")

    def box(top, bottom):
        right = inside
        while right < picture.width and picture.pixel(right, top) == PANEL:
            right += 1
        return (MARGIN, top, right, bottom)

    boxes = [box(*band) for band in rows]
    return boxes[0], boxes[1] if len(boxes) == 3 else None, boxes[-1]


def view_area(picture):
    """The part of the window that the panels leave to the cloth, (left, top, right, bottom): right
    of the lessons while they are shown, left of the column of the graph and the lab, between the
    status panel and the hint at the bottom, a margin away from each, as the panels lie in
    `picture`."""
    status, lessons, hint = left_panels(picture)
    panel = matches(picture, PANEL, tolerance=0)
    column = min(x for x, y in panel if x > picture.width // 2 and status[3] <= y < hint[1])
    left = lessons[2] + MARGIN if lessons else 0
    return (left, status[3] + MARGIN, column - MARGIN, hint[1] - MARGIN)


def expect_cloth_within(picture, what):
    """The whole cloth lies inside the part of the window that the panels leave free, which holds
    no panel; returns that part and the cloth's box, each (left, top, right, bottom)."""
    left, top, right, bottom = area = view_area(picture)
    if count(picture, PANEL, tolerance=0, box=area) != 0:
        raise Failure(f"{what}: a panel lies in the cloth's part {area}")
    cloth = [(x, y) for y in range(top, bottom) for x in range(left, right)
             if picture.pixel(x, y) not in (BACKGROUND, LOOK)]
    xs, ys = [x for x, _ in cloth], [y for _, y in cloth]
    box = (min(xs), min(ys), max(xs) + 1, max(ys) + 1)
    if box[0] <= left or box[1] <= top or box[2] >= right or box[3] >= bottom:
        raise Failure(f"{what}: the cloth {box} reaches the edge of its part {area}")
    print(f"{what}: the cloth {box} within {area}")
    return area, box


class Studio:
    """The studio running in its own X server, in a folder of its own for what it saves."""

    def __init__(self, x, program, scene_info, folder, args=()):
        self.x, self.scene_info, self.folder = x, scene_info, folder
        x.start(program, *(arg.format(folder=folder) for arg in args), cwd=folder)
        windows = poll(lambda: x.program_alive() and x.viewable_windows(), "the window to be mapped")
        if len(windows) != 1:
            raise Failure(f"{len(windows)} windows on the screen, expected one")
        self.window = windows[0]
        info = x.window_info(self.window)
        self.width, self.height = info["width"], info["height"]
        self.first = first_frame(x, self.window)
        x.focus(self.window)

    def scene(self, name):
        return json.loads(subprocess.run([self.scene_info, name], check=True,
                                         capture_output=True).stdout)

    def title(self):
        name = self.x.text_property(self.window, "WM_NAME")
        if name is None:
            raise Failure("the window has no WM_NAME")
        return decode_title(*name)

    def expect_title(self, scene):
        want = "cloth studio · " + bytes.fromhex(self.scene(scene)["title_utf8_hex"]).decode("utf-8")
        poll(lambda: self.title() == want, f"the title {want!r} (it is {self.title()!r})")

    def keys(self, *keys):
        self.x.keys(*keys)

    def picture(self):
        return self.x.picture(self.window)

    def changed(self, before, what):
        """The next picture that differs from `before`, once it holds still."""
        return wait_for_change(self.x, self.window, before, what)

    def moving(self, before, what):
        """The next picture that differs from `before`, while the play goes on."""
        return poll(lambda: self.x.program_alive() and (p := self.picture()) != before and p, what)

    def shows(self, expected, what):
        wait_for_picture(self.x, self.window, expected, what)

    def holds_still(self, what, seconds=0.6, within=20.0):
        """The picture once it has not changed for `seconds`, which must come within `within`
        seconds: an analysis that ends late on a busy machine redraws the lines once, where play
        that goes on never holds still."""
        deadline = time.monotonic() + within
        picture = settled(self.x, self.window, self.picture())
        while True:
            time.sleep(seconds)
            now = self.picture()
            if now == picture:
                return picture
            if time.monotonic() > deadline:
                raise Failure(f"the picture changed {what}")
            picture = settled(self.x, self.window, now)

    def after(self, action, what):
        """Does `action`, which changes the picture of the paused studio, and returns the new
        picture once it holds still. Waiting for the change first keeps a slow studio's old
        picture from passing for the new one."""
        before = self.picture()
        action()
        self.changed(before, f"the picture to change {what}")
        return self.holds_still(what)

    def halted(self):
        """The picture once the alarm of a blow-up shows and the studio has paused. (Two reads
        alike need not mean a pause: a slow machine can show one frame of play twice.)"""
        poll(lambda: self.x.program_alive() and count(self.picture(), ALARM) >= 10_000,
             "the alarm of a blow-up")
        return self.holds_still("after the blow-up paused the play")

    def save(self, stem):
        """Presses "k" and returns (script, state) of the files it saves as `stem`.keys and .csv."""
        self.keys("k")
        keys, csv = (os.path.join(self.folder, stem + ext) for ext in (".keys", ".csv"))
        poll(lambda: os.path.exists(keys) and os.path.exists(csv), f"{stem}.keys and .csv")
        with open(keys) as script, open(csv) as state:
            return script.read().strip(), state.read()


# -- the cases -----------------------------------------------------------------------------------

def case_window(studio, clothsim):
    """One window on tablecloth, paused; Escape ends the program with status 0."""
    studio.expect_title("tablecloth")
    if studio.first.pixel(studio.width - 3, studio.height // 2) != BACKGROUND:
        raise Failure("no background at the right edge of the first frame")
    studio.holds_still("while paused")
    studio.keys("Escape")
    poll(lambda: studio.x.program.poll() is not None, "Escape to end the program")
    if studio.x.program.returncode != 0:
        raise Failure(f"the studio ended with status {studio.x.program.returncode}")


def status_box(picture):
    """The box (left, top, right, bottom) of the status panel, the panel's pixels in the top left
    quarter of the window."""
    status = matches(picture, PANEL, box=(0, 0, picture.width // 2, picture.height // 2))
    xs, ys = [x for x, _ in status], [y for _, y in status]
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1)


def case_scenes(studio, clothsim):
    """Keys 1 to 9 switch scenes (title and picture); each starts fresh, so 3 shows the first frame.
    8 and 9, the lab's own scenes, start with sub-steps short enough for their springs: no line
    of the status panel is in the warning colour."""
    studio.keys("s", "s", "h")
    moved = studio.changed(studio.first, "the keys to move the cloth")
    for key, scene in (("7", "flag_hires"), ("8", "sphere_drape"), ("1", "falling_cloth"),
                       ("9", "ground_fold"), ("6", "flag")):
        studio.keys(key)
        studio.expect_title(scene)
        moved = studio.changed(moved, f"{key} to show {scene}")
        if key in "89" and count(moved, WARNING, box=status_box(moved)) != 0:
            raise Failure(f"a stability line of {scene} is in the warning colour at its start")
    studio.keys("3")
    studio.expect_title("tablecloth")
    studio.shows(studio.first, "3 to start tablecloth fresh")


def case_play(studio, clothsim):
    """Space plays (the picture keeps changing) and pauses (it holds still); r shows the first frame."""
    studio.keys("space")
    playing = studio.moving(studio.first, "space to start playing")
    playing = studio.moving(playing, "play to go on")
    studio.moving(playing, "play to go on and on")
    studio.keys("space")
    paused = studio.holds_still("after space paused the play")
    if paused == studio.first:
        raise Failure("the play left the first frame on the screen")
    studio.keys("r")
    studio.shows(studio.first, "r to reset the scene")


def case_overlays(studio, clothsim):
    """? shows the help and hides it again; c colours the cells by strain (all relaxed at the
    start) with a legend, and back."""
    panels = count(studio.first, PANEL)
    studio.keys("question")
    helped = studio.changed(studio.first, "? to show the help")
    if count(helped, PANEL) < panels + 100_000:
        raise Failure(f"the help panel is missing: {count(helped, PANEL) - panels} more panel pixels")
    studio.keys("question")
    studio.shows(studio.first, "? to hide the help")
    if count(studio.first, RELAXED) != 0:
        raise Failure("the first frame already shows the colour of relaxed cells")
    studio.keys("c")
    coloured = studio.changed(studio.first, "c to colour the cells by strain")
    if count(coloured, RELAXED) < 10_000:
        raise Failure(f"only {count(coloured, RELAXED)} pixels in the colour of relaxed cells")
    studio.keys("c")
    studio.shows(studio.first, "c to bring back the grid colours")


def case_drag(studio, clothsim):
    """A left drag moves the nearest particle in the plane facing the camera; nothing else moves."""
    scene = studio.scene("tablecloth")
    left, top, right, bottom = view_area(studio.first)
    camera = Camera(scene["eye"], scene["centre"], right - left, bottom - top, (right - left) / (bottom - top))
    corner = scene["positions"][0]  # particle (0, 0)
    x0, y0 = (int(c) for c in camera.to_window(corner))
    x0, y0 = x0 + left, y0 + top
    x1, y1 = x0 + 40, y0 - 90
    run = studio.x.run
    run("xdotool", "mousemove", "--window", str(studio.window), str(x0), str(y0), "mousedown", "1")
    run("xdotool", "mousemove", "--window", str(studio.window), str(x0 + 10), str(y0 - 30))
    run("xdotool", "mousemove", "--window", str(studio.window), str(x1), str(y1), "mouseup", "1")
    studio.changed(studio.first, "the drag to move the cloth")
    script, state = studio.save("tablecloth-001")
    if script != "":
        raise Failure(f"a drag alone recorded the script {script!r}")
    # The cursor's point on the plane moved from under (x0, y0) to under (x1, y1); the particle
    # moved with it, keeping its offset.
    start = camera.on_facing_plane((x0 - left + 0.5, y0 - top + 0.5), corner)
    end = camera.on_facing_plane((x1 - left + 0.5, y1 - top + 0.5), corner)
    want = [c + e - s for c, s, e in zip(corner, start, end)]
    rows = [line.split(",") for line in state.splitlines()[1:]]
    got = [float(v) for v in rows[0][2:5]]
    if any(abs(g - w) > 1e-3 for g, w in zip(got, want)):
        raise Failure(f"particle (0, 0) at {got}, expected {want}")
    if [float(v) for v in rows[0][5:8]] != [0.0, 0.0, 0.0]:
        raise Failure(f"the held particle moves: velocity {rows[0][5:8]}")
    for row, position in zip(rows[1:], scene["positions"][1:]):
        if [float(v) for v in row[2:5]] != position:
            raise Failure(f"particle ({row[0]}, {row[1]}) moved to {row[2:5]} from {position}")
    print(f"particle (0, 0) dragged from {corner} to {got}")


def case_layout(studio, clothsim):
    """The panels never cover the cloth: each scene's whole cloth at its start lies inside the part
    of the window that the panels leave free, which holds no panel. p hides every panel and gives
    the cloth the whole window; p again brings them back."""
    for key in "1234567":
        studio.keys(key)
        expect_cloth_within(studio.holds_still(f"after {key} started a scene"), f"scene {key}")
    shown = studio.picture()
    studio.keys("p")
    hidden = studio.changed(shown, "p to hide the panels")
    if count(hidden, PANEL, tolerance=0) != 0:
        raise Failure("p left panels on the screen")
    studio.keys("p")
    studio.shows(shown, "p to show the panels again")


def case_camera(studio, clothsim):
    """A right drag orbits the camera and the wheel zooms; neither touches the cloth; r resets.
    Over a panel the mouse is ImGui's: there they move nothing."""
    run = studio.x.run
    window = str(studio.window)
    run("xdotool", "mousemove", "--window", window, "12", "12", "mousedown", "3")
    run("xdotool", "mousemove", "--window", window, "212", "80", "mouseup", "3")
    run("xdotool", "mousemove", "--window", window, "12", "12", "click", "4", "click", "5", "click", "5")
    if studio.holds_still("after a right drag and the wheel on the status panel") != studio.first:
        raise Failure("a right drag or the wheel on the status panel moved the camera")
    # Over the cloth, left of the lab.
    run("xdotool", "mousemove", "--window", window, "380", "320", "mousedown", "3")
    run("xdotool", "mousemove", "--window", window, "450", "300", "mouseup", "3")
    orbited = studio.changed(studio.first, "a right drag to orbit the camera")
    run("xdotool", "click", "4", "click", "4")
    studio.changed(orbited, "the wheel to zoom")
    _, state = studio.save("tablecloth-001")
    untouched = clothsim("tablecloth", "")
    if state != untouched:
        raise Failure("orbit and zoom changed the cloth")
    studio.keys("r")
    studio.shows(studio.first, "r to bring the camera back")


def case_blowup(studio, clothsim):
    """Moves of the flag's pole while it plays blow it up: the studio pauses and says so. Six
    moves do it however many steps of play fall between them."""
    if count(studio.first, ALARM) != 0:
        raise Failure("the first frame already shows the alarm")
    studio.keys("6")
    flag = studio.changed(studio.first, "6 to show the flag")
    studio.keys("space")
    studio.moving(flag, "space to start playing the flag")
    studio.keys(*"u" * 6)
    halted = studio.halted()
    if count(halted, ALARM) < 10_000:
        raise Failure(f"no message on the alarm's panel ({count(halted, ALARM)} pixels)")
    studio.keys("r")
    studio.shows(flag, "r to reset the blown-up flag")


def plot_of(studio, picture):
    """The energy graph's plot, (left, top, right, bottom), from its ground; it sits in the
    window's top-right quarter."""
    ground = matches(picture, PLOT, tolerance=0)
    if len(ground) < 10_000:
        raise Failure(f"no energy graph: {len(ground)} pixels of its ground")
    xs, ys = [x for x, _ in ground], [y for _, y in ground]
    box = (min(xs), min(ys), max(xs) + 1, max(ys) + 1)
    if box[0] < studio.width // 2 or box[3] > studio.height // 2:
        raise Failure(f"the energy graph's plot {box} is not in the top-right quarter")
    return box


def curves_in(picture, box):
    return {name: count(picture, colour, box=box) for name, colour in CURVES.items()}


def case_graph(studio, clothsim):
    """The energy graph: empty at the start, its four curves after some play on a linear scale,
    and after the flag blew up on a symmetric log scale with a line at each decade; r empties it."""
    box = plot_of(studio, studio.first)
    if any(curves_in(studio.first, box).values()):
        raise Failure(f"curves before any step: {curves_in(studio.first, box)}")
    studio.keys("space")
    poll(lambda: studio.x.program_alive() and min(curves_in(studio.picture(), box).values()) >= 40,
         "the four curves to show while playing")
    studio.keys("space")
    played = studio.holds_still("after space paused the play")
    print(f"after play: curve pixels {curves_in(played, box)}, "
          f"decade pixels {count(played, DECADE, box=box)}")
    if count(played, DECADE, box=box) != 0:
        raise Failure("steady play shows the decades of a log scale")
    studio.keys("6")
    flag = studio.changed(played, "6 to show the flag")
    if any(curves_in(flag, box).values()):
        raise Failure(f"the graph kept curves from the scene before: {curves_in(flag, box)}")
    studio.keys("space")
    studio.moving(flag, "space to start playing the flag")
    studio.keys(*"u" * 6)
    halted = studio.halted()
    decades = count(halted, DECADE, box=box)
    print(f"after the blow-up: curve pixels {curves_in(halted, box)}, decade pixels {decades}")
    if decades < 3 * (box[2] - box[0]):
        raise Failure(f"no symmetric log scale after the blow-up: {decades} pixels of decade lines")
    studio.keys("r")
    studio.shows(flag, "r to empty the graph")


def case_recording(studio, clothsim):
    """What "k" saves, clothsim replays to the same state, byte for byte: on flag, whose wind is
    random, after play, keys and a reset."""
    studio.keys("6")
    studio.expect_title("flag")
    studio.keys("space", "h")
    time.sleep(0.5)
    studio.keys("r", "s", "space")
    time.sleep(0.5)
    studio.keys("space", "x", "n")
    studio.holds_still("after the play was paused")
    script, state = studio.save("flag-001")
    if not script.endswith("sxn"):
        raise Failure(f"the script {script!r} does not end in the play, \"x\" and \"n\"")
    if clothsim("flag", script) != state:
        raise Failure(f"clothsim flag --keys {script!r} does not give the saved state")
    print(f"clothsim flag --keys {script!r} gives the saved state")


def case_command_line(studio, clothsim):
    """Started as `cloth_studio flag --set keyStep=0.02 --keys 30s2h --frame-times FILE`: the
    setting and the script are pressed as if typed, so the recording is theirs and clothsim
    replays it to the same state; on Escape FILE holds a line per frame with the steps it took and
    whether an analysis was under way: the one at the script's end, on its own thread while frames
    were drawn, then shown."""
    studio.expect_title("flag")
    studio.holds_still("after the script was pressed")
    script, state = studio.save("flag-001")
    if script != "[keyStep=0.02]30s2h":
        raise Failure(f"the recording is {script!r}")
    if clothsim("flag", script) != state:
        raise Failure(f"clothsim flag --keys {script!r} does not give the saved state")
    studio.keys("Escape")
    poll(lambda: studio.x.program.poll() is not None, "Escape to end the program")
    with open(os.path.join(studio.folder, "times.csv")) as times:
        lines = times.read().splitlines()
    if lines[0] != "seconds,steps,analysing" or len(lines) < 3:
        raise Failure(f"the frame times begin {lines[:3]}")
    frames = [line.split(",") for line in lines[1:]]
    if any(float(seconds) < 0.0 for seconds, _, _ in frames):
        raise Failure("a frame took less than no time")
    steps = sum(int(taken) for _, taken, _ in frames)
    if steps != 32:
        raise Failure(f"the frames took {steps} steps in all, not the script's 32")
    analysing = [int(flag) for _, _, flag in frames]
    if 1 not in analysing or analysing[-1] != 0:
        raise Failure(f"no frame while the analysis ran, or none after it was shown: {analysing}")
    print(f"{len(frames)} frames, {steps} steps, {sum(analysing)} while an analysis ran")


def box_of(points):
    xs, ys = [x for x, _ in points], [y for _, y in points]
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1)


def case_compare(studio, clothsim):
    """Started as `cloth_studio tablecloth --keys COMPARE`, a second cloth with another method and
    step: its lines show in their colour over the cloth, the graph has the second cloth's curve
    beside the first's and the planes its motions beside the first's. The switch in the lab's second tab takes the second cloth away: its lines
    and curve go, and the first cloth, left as it was, lies under most of where the lines lay (seen
    with the panels hidden, so that the view is the same). The recording holds the comparison, and
    clothsim replays it to the first cloth's state. Switched on again, the lab's switch and rows
    keep their place."""
    picture = studio.holds_still("after the script was pressed")
    graph = plot_of(studio, picture)
    second, first = count(picture, SECOND, box=graph), curves_in(picture, graph)
    print(f"in the graph {second} pixels of the second cloth's curve, of the first's {first}")
    if second < 20 or sum(first.values()) < 40:
        raise Failure("the graph does not show both cloths' curves")
    planes = studio.after(lambda: studio.keys("P"), "after P showed the planes of both cloths")
    box = planes_in(planes)
    if box is None:
        raise Failure("P did not show the planes while comparing")
    rings = count(planes, SECOND, box=box)
    print(f"{rings} pixels of the second cloth's motions on the planes")
    if rings < 20:
        raise Failure("the planes do not show the second cloth's motions")
    studio.after(lambda: studio.keys("P"), "after P hid the planes")
    whole = studio.after(lambda: studio.keys("p"), "after p hid the panels")
    lines = matches(whole, SECOND, tolerance=0)
    print(f"{len(lines)} pixels of the second cloth's lines")
    if len(lines) < 1000:
        raise Failure("the second cloth's lines are missing")
    shown = studio.after(lambda: studio.keys("p"), "after p showed the panels")

    # The lab's tabs lie on its header, right under the graph: the second, not chosen, in the colour
    # of such tabs. Chosen, it shows the switch, the first control under the header, checked.
    below = (studio.width // 2, graph[3], studio.width, studio.height)
    tab = box_of(matches(shown, TAB, tolerance=0, box=below))
    lab = studio.after(lambda: studio.x.run(
        "xdotool", "mousemove", "--window", str(studio.window), str((tab[0] + tab[2]) // 2),
        str((tab[1] + tab[3]) // 2), "click", "1"), "after the second cloth's tab was chosen")
    rows = bands({y for _, y in matches(lab, FIELD, box=(below[0], tab[3], below[2], below[3]))})
    top, bottom = rows[0]
    switch = runs(lab, top, FIELD, below[0], below[2])[0]
    if switch[1] - switch[0] > bottom - top + 2:
        raise Failure(f"the first control of the second tab, {switch} wide, is no check box")
    off = studio.after(lambda: studio.x.run(
        "xdotool", "mousemove", "--window", str(studio.window), str((switch[0] + switch[1]) // 2),
        str((top + bottom) // 2), "click", "1", "mousemove", "--window", str(studio.window), "5", "5"),
        "after the switch was turned off")
    if count(off, SECOND) != 0:
        raise Failure(f"{count(off, SECOND)} pixels in the second cloth's colour with no second cloth")
    alone = studio.after(lambda: studio.keys("p"), "after p hid the panels again")
    under = sum(1 for x, y in lines if alone.pixel(x, y) != BACKGROUND)
    print(f"{under} of the {len(lines)} pixels of the lines lie over the first cloth")
    if under < 0.8 * len(lines):
        raise Failure("the second cloth's lines were not drawn over the first cloth")
    script, state = studio.save("tablecloth-001")
    want = CASE_ARGS["compare"][-1] + "[compare=0]"
    if script != want:
        raise Failure(f"the recording is {script!r}, expected {want!r}")
    if clothsim("tablecloth", script) != state:
        raise Failure(f"clothsim tablecloth --keys {script!r} does not give the saved state")
    print(f"clothsim tablecloth --keys {script!r} gives the saved state")

    # The switch on again leaves the lab under the mouse: the switch where it was off, and the rows
    # (greyed while off) where they were while the script's comparison was on.
    def controls(picture):
        return bands({y for _, y in matches(picture, FIELD, box=(below[0], tab[3], below[2], below[3]))})
    off = studio.after(lambda: studio.keys("p"), "after p showed the panels with the switch off")
    on = studio.after(lambda: studio.x.run(
        "xdotool", "mousemove", "--window", str(studio.window), str((switch[0] + switch[1]) // 2),
        str((top + bottom) // 2), "click", "1", "mousemove", "--window", str(studio.window), "5", "5"),
        "after the switch was turned on again")
    if controls(off)[0] != rows[0] or controls(on) != rows:
        raise Failure(f"the lab moved when the comparison was switched on: the switch at {controls(off)[0]} "
                      f"off, the rows at {controls(on)} on, at {rows} before")
    print(f"the switch and the {len(rows) - 1} rows under it stay put when the comparison is switched on")


CASE_ARGS = {"command_line": ("flag", "--set", "keyStep=0.02", "--keys", "30s2h", "--frame-times",
                              "{folder}/times.csv"),
             "obstacles": ("tablecloth", "--set", "ground=1", "--set", "sphereRadius=1.5", "--set",
                           "sphereY=5"),
             "compare": ("tablecloth", "--keys", "[compare=1][compare.method=rk4][compare.substeps=2]40s")}


# -- the lab ------------------------------------------------------------------------------------
#
# The lab lies under the energy graph at the right, one row for each of the scene's parameters in
# the order of clothsim's table: resolution, keyStep, moveStep, substeps, method, xpbdIterations,
# axisStiffness, axisDamping, diagonalStiffness, diagonalDamping, massFactor, dragCoefficient,
# windStrength (the flags' alone), gravity, then the obstacles: ground, groundHeight, sphereRadius,
# sphereX, sphereY, sphereZ, friction, thickness, selfCollision. Each row is found by its controls' ground (FIELD): a numeric row has two of them side by
# side (the slider, then the text field), the method's row one (its list); the button back to the
# scene's value is the last thing in the row before the panel's right edge. The rows come in groups
# under headers that fold them; at the start of tablecloth every group is open but contact's, and
# where the rows need more room than the window leaves them, they scroll above the hint.

RESOLUTION, KEY_STEP, METHOD, AXIS_DAMPING = 0, 1, 4, 7
SCROLLBAR = 6  # the width of the lab's scroll bar, where its rows scroll
FINE_RESOLUTION = 400  # its analysis takes a few seconds
GRAVITY = 12  # in the tablecloth's lab, which has no windStrength
TABLECLOTH_ROWS = 13  # open at the start: every group's but contact's
CONTACT_ROWS, GROUND_ROW, SPHERE_RADIUS = 9, 0, 2  # the contact group's, last in the lab
METHODS = ["symplectic-euler", "explicit-euler", "verlet", "rk4", "implicit-euler", "xpbd"]


def runs(picture, y, colour, left, right):
    """The runs [start, end) of pixels of `colour` along the row y between left and right."""
    xs = [x for x, _ in matches(picture, colour, box=(left, y, right, y + 1))]
    found = []
    for x in xs:
        if found and found[-1][1] == x:
            found[-1][1] = x + 1
        else:
            found.append([x, x + 1])
    return [tuple(run) for run in found]


def bands(rows):
    """Consecutive numbers of `rows` gathered into [first, last + 1) bands."""
    found = []
    for y in sorted(rows):
        if found and found[-1][1] == y:
            found[-1][1] = y + 1
        else:
            found.append([y, y + 1])
    return [tuple(band) for band in found]


class Lab:
    """The lab's rows as the first frame shows them: for each, its band of rows and the runs of its
    controls' ground along the band's top row. With the planes shown (a `picture` of them) the
    lab lies lower, and its last rows may go below the window's edge: those that show are taken."""

    def __init__(self, studio, parameters, picture=None, tail=False):
        """With `tail`, the lab is scrolled to its end: its last `parameters` rows are taken."""
        graph = plot_of(studio, studio.first)
        area = (studio.width // 2, graph[3], studio.width, studio.height)
        self.studio, self.area = studio, area
        ground = matches(picture or studio.first, FIELD, box=area)
        self.rows = []
        for top, bottom in bands({y for _, y in ground}):
            self.rows.append({"top": top, "bottom": bottom,
                              "controls": runs(picture or studio.first, top, FIELD, area[0], area[2])})
        if tail:
            self.rows = self.rows[-parameters:]
        cut = picture is not None and 0 < len(self.rows) < parameters
        if len(self.rows) != parameters and not cut:
            raise Failure(f"{len(self.rows)} rows of controls in the lab, expected {parameters}")
        if cut:
            self.rows.pop()  # perhaps not whole
        for k, row in enumerate(self.rows):
            want = 1 if k == METHOD and not tail and parameters > METHOD else 2
            if len(row["controls"]) != want:
                raise Failure(f"row {k} of the lab has {len(row['controls'])} controls, expected {want}")

    def middle(self, row):
        return (self.rows[row]["top"] + self.rows[row]["bottom"]) // 2

    def click(self, x, y):
        self.studio.x.run("xdotool", "mousemove", "--window", str(self.studio.window), str(x), str(y),
                          "click", "1")

    def type_into(self, row, text):
        """Clicks into the row's text field, types `text`, presses Enter and returns the picture
        once it has changed and holds still."""
        left, right = self.rows[row]["controls"][1]
        before = self.studio.picture()
        self.click((left + right) // 2, self.middle(row))
        clicked = self.studio.changed(before, f"the text field of row {row} to take the keys")
        self.studio.x.run("xdotool", "type", "--delay", "20", text)
        self.studio.keys("Return")
        return self.studio.changed(clicked, f"{text!r} to show in row {row}")

    def choose_method(self, name):
        left, right = self.rows[METHOD]["controls"][0]
        before = self.studio.picture()
        self.click((left + right) // 2, self.middle(METHOD))
        opened = self.studio.changed(before, "the list of methods to open")
        box = matches(opened, LIST, tolerance=0, box=self.area)
        if not box:
            raise Failure("no list of methods opened")
        xs, ys = [x for x, _ in box], [y for _, y in box]
        frame = (min(xs), min(ys), max(xs) + 1, max(ys) + 1)
        items = bands({y for _, y in matches(opened, INK, box=frame)})
        if len(items) != len(METHODS):
            raise Failure(f"{len(items)} lines in the list of methods, expected {len(METHODS)}")
        top, bottom = items[METHODS.index(name)]
        self.click((frame[0] + frame[2]) // 2, (top + bottom) // 2)

    def slide_to_left_end(self, row):
        left, right = self.rows[row]["controls"][0]
        window, y = str(self.studio.window), str(self.middle(row))
        self.studio.x.run("xdotool", "mousemove", "--window", window, str((left + right) // 2), y,
                          "mousedown", "1", "mousemove", "--window", window, str(left - 40), y,
                          "mouseup", "1")

    def scene_value(self, row):
        """Clicks the row's button back to the scene's value: the last run of pixels that are not
        the panel's before the panel's right edge, wider than the scroll bar that may follow it."""
        picture, y = self.studio.picture(), self.middle(row)
        panel = runs(picture, y, PANEL, *self.area[::2])
        gaps = [(a[1], b[0]) for a, b in zip(panel, panel[1:]) if b[0] - a[1] > SCROLLBAR]
        left, right = gaps[-1]
        self.click((left + right) // 2, y)


def case_panel(studio, clothsim):
    """The lab sets keyStep by a typed value, the method from its list, a damping to 0 by its
    slider, and keyStep back to the scene's value by its button: each is recorded as [NAME=VALUE]
    where it was made, and clothsim replays the saved script to the saved state."""
    lab = Lab(studio, parameters=TABLECLOTH_ROWS)
    lab.type_into(KEY_STEP, "0.005")
    studio.holds_still("after the key step was typed in")
    before = studio.picture()
    lab.choose_method("rk4")
    studio.changed(before, "the list of methods to close")
    studio.after(lambda: lab.slide_to_left_end(AXIS_DAMPING), "after the damping was slid to 0")
    studio.after(lambda: studio.keys("s", "s", "s"), "after three steps")
    studio.after(lambda: lab.scene_value(KEY_STEP), "after keyStep went back to the scene's value")
    studio.keys("s")
    script, state = studio.save("tablecloth-001")
    want = "[keyStep=0.005][method=rk4][axisDamping=0]3s[keyStep=0.01]s"
    if script != want:
        raise Failure(f"the lab recorded {script!r}, expected {want!r}")
    if clothsim("tablecloth", script) != state:
        raise Failure(f"clothsim tablecloth --keys {script!r} does not give the saved state")
    print(f"clothsim tablecloth --keys {script!r} gives the saved state")


def case_resolution(studio, clothsim):
    """The resolution's slider slid to its left end starts the scene over where it is let go, with
    a cloth of 2 x 2 particles: the recording starts with [resolution=2], and clothsim replays the
    saved script to the saved state."""
    lab = Lab(studio, parameters=TABLECLOTH_ROWS)
    studio.after(lambda: lab.slide_to_left_end(RESOLUTION), "after the resolution was slid to 2")
    studio.after(lambda: studio.keys("s", "s", "s"), "after three steps")
    script, state = studio.save("tablecloth-001")
    if script != "[resolution=2]3s":
        raise Failure(f"the lab recorded {script!r}, expected '[resolution=2]3s'")
    if len(state.splitlines()) != 1 + 2 * 2:
        raise Failure(f"the saved state has {len(state.splitlines()) - 1} particles, expected 4")
    if clothsim("tablecloth", script) != state:
        raise Failure(f"clothsim tablecloth --keys {script!r} does not give the saved state")
    print(f"clothsim tablecloth --keys {script!r} gives the saved state")


def case_stability(studio, clothsim):
    """The stability lines in the status panel: on tablecloth the key step of 0.01 s is within
    symplectic Euler's limit of 0.0129 s and the move step of 0.1 s far past it, in the warning
    colour. A key step of 0.02 s typed into the lab turns the key step's line, above the move
    step's, to the warning colour at once, before any step; played, the cloth then blows up."""
    picture = studio.first
    box = status_box(picture)
    move_line = bands({y for _, y in matches(picture, WARNING, box=box)})
    if len(move_line) != 1:
        raise Failure(f"{len(move_line)} lines in the warning colour at the start, expected the "
                      "move step's alone")
    lab = Lab(studio, parameters=TABLECLOTH_ROWS)
    lab.type_into(KEY_STEP, "0.02")
    warned = studio.changed(picture, "the key step to be set")
    lines = bands({y for _, y in matches(warned, WARNING, box=box)})
    print(f"lines in the warning colour: {move_line} at the start, {lines} at keyStep=0.02")
    # The key step's line lies right above the move step's (a line of settings came above both).
    between = (box[0], lines[0][1], box[2], lines[1][0]) if len(lines) == 2 else None
    if between is None or count(warned, INK, box=between) != 0:
        raise Failure("the key step's line, right above the move step's, is not in the warning "
                      "colour")
    if count(warned, ALARM) != 0:
        raise Failure("the alarm shows before any step")
    script, _ = studio.save("tablecloth-001")
    if script != "[keyStep=0.02]":
        raise Failure(f"the studio recorded {script!r} before the play")
    studio.keys("space")
    poll(lambda: studio.x.program_alive() and count(studio.picture(), ALARM) >= 10_000,
         "the cloth to blow up at a key step of 0.02 s")


# -- the planes of stability -------------------------------------------------------------------
#
# "P" shows the plane of stability of the method in use at the top of the column down the right
# edge, over the lab, the energy graph moved beside the status: a plot on the graph's ground, the
# region of the method in use filled, the points a step lets grow in the warning colour. A click
# on it shows both planes side by side, the graph back at the column's top.

REGION = (41, 107, 71)  # the region of the method in use
SWATCH = 14  # the width of a legend's mark of a region
SUBSTEPS = 3  # the lab's row
PLANE_SIDE = 300  # a plot's least side


def planes_in(picture):
    """The box of the plane's plot, (left, top, right, bottom): the plot's ground in the column down
    the window's right edge, as tall as a plane's plot, which the energy graph's plot there is not;
    None when no plane is shown."""
    column = view_area(picture)[2] + MARGIN
    ground = matches(picture, PLOT, tolerance=0, box=(column, 0, picture.width, picture.height))
    box = box_of(ground) if ground else None
    return box if box and box[3] - box[1] >= PLANE_SIDE else None


def case_planes(studio, clothsim):
    """"P" shows the planes beside the cloth, never over it, and hides them again. On tablecloth
    every point is stable at the key step of 0.01 s; a key step of 0.02 s typed into the lab,
    past symplectic Euler's and explicit Euler's limits, turns points to the warning colour before
    any step, and two sub-steps, each of 0.01 s again, turn them back."""
    graph = plot_of(studio, studio.first)
    if planes_in(studio.first) is not None or count(studio.first, REGION) != 0:
        raise Failure("the planes show before P")
    lab = Lab(studio, parameters=TABLECLOTH_ROWS)

    def shown(what):
        """The picture with the planes shown, their box, and the pixels of their points that warn."""
        picture = studio.after(lambda: studio.keys("P"), f"after P showed the planes {what}")
        box = planes_in(picture)
        if box is None:
            raise Failure(f"P did not show the planes {what}")
        region, warning = count(picture, REGION, box=box), count(picture, WARNING, box=box)
        print(f"planes {what}: {box}, {region} pixels of the region in use, {warning} of growing points")
        if region < 1_000:
            raise Failure(f"the region of the method in use is not filled {what}: {region} pixels")
        expect_cloth_within(picture, f"with the planes shown {what}")
        studio.after(lambda: studio.keys("P"), f"after P hid the planes {what}")
        return warning

    if shown("at the start") != 0:
        raise Failure("points in the warning colour at the scene's own key step")
    # The plane in use, at least 300 pixels a side, where the graph was; the graph whole beside the
    # status, above the cloth's part; the lab's rows under the plane.
    one = studio.after(lambda: studio.keys("P"), "after P showed the planes")
    box = planes_in(one)
    status, _, _ = left_panels(one)
    moved = matches(one, PLOT, tolerance=0, box=(status[2], 0, box[0] - MARGIN, view_area(one)[1]))
    if not moved:
        raise Failure("the energy graph is not beside the status with the plane shown")
    moved = box_of(moved)
    print(f"the plane {box}, the graph's plot {moved}, the status {status}")
    if min(box[2] - box[0], box[3] - box[1]) < PLANE_SIDE or box[1] > graph[3]:
        raise Failure(f"the plane's plot {box} is not a square of {PLANE_SIDE} pixels or more at the column's top")
    if (moved[2] - moved[0], moved[3] - moved[1]) != (graph[2] - graph[0], graph[3] - graph[1]):
        raise Failure(f"the energy graph's plot {moved} is not beside the status, as large as {graph}")
    if not Lab(studio, parameters=TABLECLOTH_ROWS, picture=one).rows:
        raise Failure("no row of the lab under the plane")

    def click_plot(picture, box):
        return studio.after(lambda: lab.click((box[0] + box[2]) // 2, (box[1] + box[3]) // 2), "after a click on the planes")

    both = click_plot(one, box)
    # Both planes reach into the window's left half, where planes_in does not look.
    across = (0, graph[3], studio.width, studio.height)
    two = box_of([p for colour in (PLOT, REGION) for p in matches(both, colour, tolerance=0, box=across)])
    # The plots' columns of their ground or their filled region, in two spans parted by the second
    # plot's axis labels.
    columns = sorted({x for colour in (PLOT, REGION) for x, _ in matches(both, colour, tolerance=0, box=two)})
    parts = [k for k in range(1, len(columns)) if columns[k] - columns[k - 1] > MARGIN]
    spans = [(columns[a], columns[b - 1] + 1) for a, b in zip([0, *parts], [*parts, len(columns)])]
    plots = [(a, b) for a, b in spans if b - a > SWATCH]  # the legends' swatches left out
    print(f"both planes {two}: plots across {plots}")
    # A region's outline may run along a plot's edge, over its ground's column on either side.
    if len(plots) != 2 or min(b - a for a, b in plots) < PLANE_SIDE - 2:
        raise Failure(f"both planes' plots span {plots}, not two of {PLANE_SIDE} pixels or more")
    if box_of(matches(both, PLOT, tolerance=0, box=(0, 0, studio.width, graph[3]))) != graph:
        raise Failure("the energy graph did not come back to the column's top with both planes")
    back = planes_in(click_plot(both, two))
    if back != box:
        raise Failure(f"a second click left the plane at {back}, not back at {box}")
    studio.after(lambda: studio.keys("P"), "after P hid the planes")
    studio.shows(studio.first, "P to hide the planes again")
    lab.type_into(KEY_STEP, "0.02")
    if shown("at a key step of 0.02 s") < 10:
        raise Failure("no point in the warning colour at a key step of 0.02 s")
    lab.type_into(SUBSTEPS, "2")
    if shown("at two sub-steps of 0.01 s") != 0:
        raise Failure("points in the warning colour at two sub-steps of 0.01 s")
    script, _ = studio.save("tablecloth-001")
    if script != "[keyStep=0.02][substeps=2]":
        raise Failure(f"the studio recorded {script!r}: P is no key of the scene")


def points_in(picture, box):
    """The pixels of the cloth's points on the planes within `box`: the stable ones in the ink, the
    growing ones in the warning colour."""
    return set(matches(picture, INK, box=box)) | set(matches(picture, WARNING, box=box))


def case_analysing(studio, clothsim):
    """While the studio analyses a finer cloth in the background, the planes show none of the
    cloth's points, neither the figures' of the 11 x 11 cloth nor any others: not in the first
    picture after the resolution was entered, nor in any after it until the analysis is done; on
    the way the note of how far it has come is drawn anew. Then the finer cloth's points come,
    elsewhere than the 11 x 11 cloth's."""
    shown = studio.after(lambda: studio.keys("P"), "after P showed the planes")
    box = planes_in(shown)
    if box is None:
        raise Failure("P did not show the planes")
    coarse = points_in(shown, box)
    print(f"{len(coarse)} pixels of the 11 x 11 cloth's points on the planes {box}")
    if len(coarse) < 20:
        raise Failure("the planes do not show the 11 x 11 cloth's points")
    # The resolution typed into its field beside the planes, then entered.
    lab = Lab(studio, parameters=TABLECLOTH_ROWS, picture=shown)
    left, right = lab.rows[RESOLUTION]["controls"][1]
    lab.click((left + right) // 2, lab.middle(RESOLUTION))
    clicked = studio.changed(shown, "the resolution's field to take the keys")
    studio.x.run("xdotool", "key", "--delay", "20", "ctrl+a", "BackSpace")
    studio.x.run("xdotool", "type", "--delay", "20", str(FINE_RESOLUTION))
    typed = studio.changed(clicked, f"{FINE_RESOLUTION} to show in the field")
    studio.keys("Return")
    analysing = []  # the pictures that came before the finer cloth's points
    start = time.monotonic()

    def analysed():
        picture = studio.picture()
        if picture == typed:
            return None
        points = points_in(picture, box)
        if points:
            return picture
        if not analysing or analysing[-1] != picture:
            analysing.append(picture)
        return None

    fine = poll(lambda: studio.x.program_alive() and analysed(), "the finer cloth's points",
                timeout=120)
    print(f"{len(analysing)} pictures without points in {time.monotonic() - start:.1f} s, then "
          f"{len(points_in(fine, box))} pixels of the finer cloth's points")
    if not analysing:
        raise Failure("points on the planes in the first picture after the resolution changed")
    if len(analysing) < 2:
        raise Failure("the planes were not drawn anew while the analysis went on")
    if points_in(fine, box) == coarse:
        raise Failure("the 11 x 11 cloth's points came back instead of the finer cloth's")
    script, _ = studio.save("tablecloth-001")
    if script != f"[resolution={FINE_RESOLUTION}]":
        raise Failure(f"the studio recorded {script!r}")


# -- the lessons ---------------------------------------------------------------------------------
#
# "l" shows the lessons' panel under the status, down to the hint; the cloth moves right of it.
# Its buttons have the buttons' ground: with no lesson open one per lesson, down the panel; with
# one open "Do it" under the step's action, then a narrow one per answer (narrower than any other),
# and at the panel's foot Back, Next and All lessons side by side.

ANSWER_WIDTH = 30  # an answer's button is narrower than this, and every other button wider


class Lessons:
    """The lessons' panel as `picture` shows it."""

    def __init__(self, studio, picture):
        self.studio, self.picture = studio, picture
        _, self.box, _ = left_panels(picture)
        if self.box is None:
            raise Failure("no lessons' panel under the status")

    def buttons(self):
        """The buttons' ground in the panel, each (left, top, right, bottom), top to bottom and left
        to right; a button that the cursor lights up or that is greyed is not among them."""
        found = []
        for top, bottom in bands({y for _, y in matches(self.picture, BUTTON, box=self.box)}):
            for left, right in runs(self.picture, top, BUTTON, self.box[0], self.box[2]):
                found.append((left, top, right, bottom))
        return found

    def foot(self):
        """Back, Next and All lessons: every run of pixels not the panel's own along the top row of
        the lowest buttons, greyed ones included."""
        top, bottom = max(((b[1], b[3]) for b in self.buttons()), key=lambda band: band[0])
        row = [x for x in range(self.box[0], self.box[2]) if self.picture.pixel(x, top) != PANEL]
        spans = bands(set(row))
        if len(spans) != 3:
            raise Failure(f"{len(spans)} buttons at the foot of the lessons, expected Back, Next and All lessons")
        return [(left, top, right, bottom) for left, right in spans]

    def click(self, button):
        left, top, right, bottom = button
        self.studio.x.run("xdotool", "mousemove", "--window", str(self.studio.window),
                          str((left + right) // 2), str((top + bottom) // 2), "click", "1")

    def press(self, button, what):
        """Clicks `button` and returns the panel as it then shows, once the picture holds still."""
        return Lessons(self.studio, self.studio.after(lambda: self.click(button), what))

    def count(self, colour):
        return count(self.picture, colour, box=self.box)


def frame_in(picture, area):
    """The box of the pixels of the frame around what a lesson points at that lie in `area` or a
    few pixels around it, or None when there are none."""
    left, top, right, bottom = area
    around = (max(left - 3, 0), max(top - 3, 0), min(right + 3, picture.width), min(bottom + 3, picture.height))
    found = matches(picture, LOOK, tolerance=0, box=around)
    if not found:
        return None
    xs, ys = [x for x, _ in found], [y for _, y in found]
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1)


def case_lessons(studio, clothsim):
    """"l" shows the lessons' panel beside the cloth, never over it, listing every built-in lesson.
    The first opens at its first step, which frames the cloth; Next goes to the second, which
    frames the lab's row of gravity. "Do it" does its action through the session: the saved
    recording holds it, and clothsim replays that to the saved state. A wrong answer to its
    question reveals the right one, marked, and the chosen one; "l" hides the panel and its frame."""
    lessons = clothsim("--lessons").splitlines()
    studio.keys("l")
    panel = Lessons(studio, studio.changed(studio.first, "l to show the lessons"))
    expect_cloth_within(panel.picture, "with the lessons shown")
    if frame_in(panel.picture, (0, 0, studio.width, studio.height)) is not None:
        raise Failure("a frame with no lesson open")
    listed = panel.buttons()
    if len(listed) != len(lessons):
        raise Failure(f"{len(listed)} lessons to pick from, expected the {len(lessons)} of clothsim --lessons")
    panel = panel.press(listed[0], "after the first lesson was picked")
    view, cloth = expect_cloth_within(panel.picture, "at the first lesson's first step")
    frame = frame_in(panel.picture, view)
    if frame is None or not (frame[0] < cloth[0] and frame[1] < cloth[1] and frame[2] > cloth[2]
                             and frame[3] > cloth[3]):
        raise Failure(f"the frame {frame} does not go round the cloth {cloth}")
    back, forward, _ = panel.foot()
    panel = panel.press(forward, "after Next")
    # Gravity's group alone is open: massFactor, dragCoefficient, gravity.
    lab = Lab(studio, parameters=3, picture=panel.picture)
    gravity = lab.rows[2]
    row = (lab.area[0], gravity["top"], lab.area[2], gravity["bottom"])
    if count(panel.picture, LOOK, tolerance=0, box=row) == 0 or frame_in(panel.picture, view) is not None:
        raise Failure("the second step does not frame the lab's row of gravity instead of the cloth")

    do_it = panel.buttons()[0]
    panel = panel.press(do_it, "after Do it")
    script, state = studio.save("tablecloth-001")
    if script != "[gravity=0]100s":
        raise Failure(f"Do it recorded {script!r}, expected '[gravity=0]100s'")
    if clothsim("tablecloth", script) != state:
        raise Failure(f"clothsim tablecloth --keys {script!r} does not give the saved state")

    # The answers lie below the text: scroll to the end of it, then choose the first, a wrong one.
    # The cursor then leaves the panel, so that it lights up no button.
    window, x, y = str(studio.window), (panel.box[0] + panel.box[2]) // 2, (panel.box[1] + panel.box[3]) // 2
    panel = Lessons(studio, studio.after(
        lambda: studio.x.run("xdotool", "mousemove", "--window", window, str(x), str(y), "click", "--repeat",
                             "10", "5", "mousemove", "--window", window, str((view[0] + view[2]) // 2),
                             str(view[1] + 2 * MARGIN)), "after the lesson was scrolled"))
    answers = [b for b in panel.buttons() if b[2] - b[0] < ANSWER_WIDTH]
    if len(answers) != 3 or panel.count(RIGHT) != 0:
        raise Failure(f"{len(answers)} answers to choose from, {panel.count(RIGHT)} pixels of the right mark")
    panel = panel.press(answers[0], "after an answer was chosen")
    right, wrong = panel.count(RIGHT), panel.count(WARNING)
    print(f"after a wrong answer: {right} pixels of the right answer's mark and text, {wrong} of the wrong one's")
    if right < 300 or wrong < 300 or [b for b in panel.buttons() if b[2] - b[0] < ANSWER_WIDTH]:
        raise Failure("the right answer is not marked, the chosen one not marked, or answers are still buttons")
    studio.keys("l")
    hidden = studio.changed(panel.picture, "l to hide the lessons")
    if left_panels(hidden)[1] is not None or count(hidden, LOOK, tolerance=0) != 0:
        raise Failure("l left the lessons or their frame on the screen")
    expect_cloth_within(hidden, "with the lessons hidden")


def framed(picture, lessons):
    """The box of the frame around what a lesson's step points at, from its pixels outside the
    lessons' panel (whose "Look:" line has the frame's colour), once it is seen to be closed: each of
    its four edges drawn along nearly all its length, as a frame cut by the window's edge is not."""
    inside = set(matches(picture, LOOK, tolerance=0, box=lessons))
    found = [p for p in matches(picture, LOOK, tolerance=0) if p not in inside]
    if not found:
        raise Failure("no frame around what the step points at")
    left, top, right, bottom = box = box_of(found)
    edges = {"top": (left, top, right, top + 1), "bottom": (left, bottom - 1, right, bottom),
             "left": (left, top, left + 1, bottom), "right": (right - 1, top, right, bottom)}
    for name, edge in edges.items():
        length = max(edge[2] - edge[0], edge[3] - edge[1])
        if count(picture, LOOK, tolerance=0, box=edge) < 0.9 * length:
            raise Failure(f"the frame {box} has no {name} edge: it is cut")
    return box


def lesson_looks(name):
    """What each step of the built-in lesson `name` points at, in order: its "Look:" line's target
    (cloth, graph, plane, stability, lab) with what follows, or None for a step without one."""
    looks = []
    with open(LESSONS / f"{name}.md", encoding="utf-8") as lesson:
        for line in lesson:
            if line.startswith("## "):
                looks.append(None)
            elif line.startswith("Look: ") and looks:
                looks[-1] = line[len("Look: "):].split()
    return looks


def case_fit(studio, clothsim, lesson):
    """At its own size, which fits a screen of 1366 x 768, the studio with the lessons shown frames
    what each step of `lesson` points at whole inside the window and away from the cloth's part,
    which keeps at least half the window in each direction: the energy graph's plot, a row of the
    lab with its slider and field, the stability lines in the status; the planes once "P" shows
    them, the stability lines standing for them before."""
    width, height = (int(n) for n in SCREEN.split("x")[:2])
    info = studio.x.window_info(studio.window)
    if info["x"] + info["width"] > width or info["y"] + info["height"] > height:
        raise Failure(f"the window {info} does not fit a screen of {width} x {height}")
    names = [line.split()[0] for line in clothsim("--lessons").splitlines()]
    looks = lesson_looks(lesson)
    studio.keys("l")
    panel = Lessons(studio, studio.changed(studio.first, "l to show the lessons"))
    panel = panel.press(panel.buttons()[names.index(lesson)], f"after {lesson} was picked")

    def check(picture, step, what, row=None):
        view = view_area(picture)
        status, _, _ = left_panels(picture)
        frame = framed(picture, panel.box)
        print(f"step {step}: {what} framed at {frame}, the cloth's part {view} of {studio.width} x {studio.height}")
        if view[2] - view[0] < studio.width / 2 or view[3] - view[1] < studio.height / 2:
            raise Failure(f"step {step}: the cloth's part {view} is less than half the window")
        if what == "cloth":
            return
        if frame[0] < view[2] and view[0] < frame[2] and frame[1] < view[3] and view[1] < frame[3]:
            raise Failure(f"step {step}: the frame {frame} overlaps the cloth's part {view}")
        if what in ("stability", "plane"):
            if not (status[0] <= frame[0] and status[1] <= frame[1] and frame[2] <= status[2]
                    and frame[3] <= status[3]):
                raise Failure(f"step {step}: the frame {frame} is not on the status {status}'s lines")
        elif what == "lab":
            # A row's slider and field, or the method's list alone.
            controls = bands({y for _, y in matches(picture, FIELD, box=frame)})
            want = 1 if row == "method" else 2
            if len(controls) != 1 or len(runs(picture, controls[0][0], FIELD, frame[0], frame[2])) != want:
                raise Failure(f"step {step}: the frame {frame} does not hold the lab's row of {row}")
        else:
            inside = plot_of(studio, picture) if what == "graph" else planes_in(picture)
            if inside is None or not (frame[0] < inside[0] and frame[1] < inside[1] and inside[2] < frame[2]
                                      and inside[3] < frame[3]):
                raise Failure(f"step {step}: the frame {frame} does not hold the plot of the {what}, {inside}")

    for step, look in enumerate(looks, 1):
        if step > 1:
            panel = panel.press(panel.foot()[1], f"after Next to step {step}")
        if look is None:
            continue
        check(panel.picture, step, look[0], look[1] if len(look) > 1 else None)
        if look[0] == "plane":
            shown = studio.after(lambda: studio.keys("P"), f"after P showed the planes at step {step}")
            check(shown, step, "planes")
            panel = Lessons(studio, studio.after(lambda: studio.keys("P"), f"after P hid the planes at step {step}"))


# -- the obstacles -------------------------------------------------------------------------------

def sphere_pixels(picture, box):
    """(x, y) of the pixels within `box` that show the sphere: its colour lit by some share of the
    light, to a level or two of rounding in each channel."""
    left, top, right, bottom = box
    rgb, found = picture.rgb, []
    for y in range(top, bottom):
        for x in range(left, right):
            k = 3 * (y * picture.width + x)
            shade = rgb[k] / (255 * SPHERE[0])
            if (AMBIENT_LIGHT - 0.02 <= shade <= 1.01 and abs(rgb[k + 1] - 255 * SPHERE[1] * shade) <= 2
                    and abs(rgb[k + 2] - 255 * SPHERE[2] * shade) <= 2):
                found.append((x, y))
    return found


def case_obstacles(studio, clothsim):
    """Started with the lab's ground and a sphere of radius 1.5 over the middle of tablecloth, at
    (5, 5, 5): the sphere shows where the camera puts it, the ground fills the bottom of the cloth's
    part of the window, with its lines on it. Each goes when its row of the lab is sent back to the
    scene's value, and then nothing of either is left."""
    area = view_area(studio.first)
    left, top, right, bottom = area
    sphere = sphere_pixels(studio.first, area)
    scene = studio.scene("tablecloth")
    camera = Camera(scene["eye"], scene["centre"], right - left, bottom - top, (right - left) / (bottom - top))
    x, y = camera.to_window([5.0, 5.0, 5.0])
    x, y = x + left, y + top
    xs, ys = [p[0] for p in sphere], [p[1] for p in sphere]
    print(f"{len(sphere)} pixels of the sphere around ({x:.0f}, {y:.0f})")
    if len(sphere) < 2000 or not (min(xs) < x < max(xs) and min(ys) < y < max(ys)):
        raise Failure(f"{len(sphere)} pixels of the sphere, not around its centre ({x:.0f}, {y:.0f})")
    floor = (left, bottom - 1, right, bottom)
    ground, lines = count(studio.first, GROUND, box=floor), count(studio.first, GROUND_LINE, box=floor)
    if ground + lines != right - left or lines == 0:
        raise Failure(f"the bottom row of the cloth's part shows {ground} pixels of the ground and "
                      f"{lines} of its lines, of {right - left}")
    # With contact on, its group is open too, and the rows run past their room: the wheel over the
    # lab scrolls them, and the hint stays whole under them.
    scrolled = studio.after(lambda: studio.x.run(
        "xdotool", "mousemove", "--window", str(studio.window), str(studio.width - 100),
        str(studio.height // 2), "click", "--repeat", "20", "5"), "after the wheel scrolled the lab")
    lab = Lab(studio, parameters=CONTACT_ROWS, picture=scrolled, tail=True)
    _, _, hint = left_panels(scrolled)
    if lab.rows[-1]["bottom"] > hint[1] - MARGIN:
        raise Failure(f"the lab's last row reaches {lab.rows[-1]['bottom']}, over the hint at {hint[1]}")
    no_sphere = studio.after(lambda: lab.scene_value(SPHERE_RADIUS), "after sphereRadius went back to 0")
    if sphere_pixels(no_sphere, area) or count(no_sphere, GROUND, box=floor) == 0:
        raise Failure("the sphere is still there, or the ground went with it")
    bare = studio.after(lambda: lab.scene_value(GROUND_ROW), "after ground went back to 0")
    if sphere_pixels(bare, area) or count(bare, GROUND, box=area) or count(bare, GROUND_LINE, box=area):
        raise Failure("the ground is still there")
    script, _ = studio.save("tablecloth-001")
    if script != "[ground=1][sphereRadius=1.5][sphereY=5][sphereRadius=0][ground=0]":
        raise Failure(f"the studio recorded {script!r}")


CASES = {name[len("case_"):]: function for name, function in globals().items()
         if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--scene-info", required=True)
    parser.add_argument("--clothsim", required=True)
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--lesson", help="the built-in lesson of the case fit")
    args = parser.parse_args()
    if args.case == "fit" and args.lesson is None:
        parser.error("the case fit takes --lesson")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    missing = missing_tools()
    if missing:
        print(missing, file=sys.stderr)
        return 1

    def clothsim(scene, script=None):
        """The state clothsim SCENE --keys SCRIPT leads to; without a script, what clothsim prints
        for the option SCENE."""
        keys = [] if script is None else ["--keys", script, "--state", "-"]
        result = subprocess.run([args.clothsim, scene, *keys], capture_output=True, timeout=120)
        if result.returncode != 0:
            raise Failure(f"clothsim failed: {result.stderr.decode(errors='replace')}")
        return result.stdout.decode()

    try:
        # The screen of a small laptop, which the studio's window must fit.
        with tempfile.TemporaryDirectory() as folder, XSession(SCREEN) as x:
            studio = Studio(x, args.program, args.scene_info, folder, CASE_ARGS.get(args.case, ()))
            if args.case == "fit":
                case_fit(studio, clothsim, args.lesson)
            else:
                CASES[args.case](studio, clothsim)
    except Failure as failure:
        print(f"FAIL {args.case}: {failure}", file=sys.stderr)
        return 1
    print(f"PASS {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
