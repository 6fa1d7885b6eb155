#!/usr/bin/env python3
"""End-to-end test of one windowed program under a private Xvfb.

By default it starts the program and checks, in this order and in the same window: one window
with the scene's title, size and position; a first frame with the background and the cells of the
start pose where the camera puts them; "w" outlines the cells and "W" brings the first frame back;
a camera key turns the view and its opposite turns it back; keys that are not bound change
nothing; "h" and then "s" change the picture. What the window must show comes from the scene
record (gui_scene_info). Keys go in through XTEST (xdotool), pictures come out through xwd.

With --clothsim it instead compares the window, after the keys of --script, with the picture
`clothsim --png` draws for the same keys.
"""

import argparse
import json
import math
import signal
import subprocess
import sys

from camera import Camera
from pictures import BACKGROUND, Failure, read_png
from xsession import (XSession, decode_title, first_frame, missing_tools, poll,
                      wait_for_change, wait_for_picture)

MARGIN = 1.0  # pixels a sample centre keeps inside (or outside) every edge it is tested against
TOLERANCE = 1  # per channel: interpolated colours round either way (blue 0.5 gives 127 or 128)


def inside_by(point, quad):
    """Distance from point to the nearest edge of the convex quad, negative outside it."""
    signs, distances = set(), []
    for k in range(4):
        a, b = quad[k], quad[(k + 1) % 4]
        edge = (b[0] - a[0], b[1] - a[1])
        cross = edge[0] * (point[1] - a[1]) - edge[1] * (point[0] - a[0])
        signs.add(cross > 0)
        distances.append(abs(cross) / math.hypot(*edge))
    return min(distances) if len(signs) == 1 else -min(distances)


def expected_samples(scene):
    """Pixels whose colour the start pose fixes, (x, y, colour, what), for cells and background;
    and the middles of cell edges long enough that an outline must show there, (x, y, what)."""
    rows, columns = scene["rows"], scene["columns"]
    width, height = scene["window"][:2]
    camera = Camera(scene["eye"], scene["centre"], width, height)
    at = lambda i, j: camera.to_window(scene["positions"][i * columns + j])
    cells, background, edges = [], [], []
    for i in range(rows - 1):
        for j in range(columns - 1):
            quad = [at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)]
            if None in quad:
                continue
            cx, cy = sum(p[0] for p in quad) / 4, sum(p[1] for p in quad) / 4
            x, y = math.floor(cx), math.floor(cy)
            if 0 <= x < width and 0 <= y < height and inside_by((x + 0.5, y + 0.5), quad) >= MARGIN:
                colour = tuple(round(c * 255) for c in (j / columns, i / rows, 0.5))
                cells.append((x, y, colour, f"cell ({i}, {j})"))
            for a, b, what in ((quad[0], quad[1], "left"), (quad[0], quad[3], "top")):
                if math.dist(a, b) >= 4.5:
                    middle = (math.floor((a[0] + b[0]) / 2), math.floor((a[1] + b[1]) / 2))
                    if 1 <= middle[0] < width - 1 and 1 <= middle[1] < height - 1:
                        edges.append((*middle, f"{what} edge of cell ({i}, {j})"))
    outline = [at(0, 0), at(rows - 1, 0), at(rows - 1, columns - 1), at(0, columns - 1)]
    if None not in outline:
        for y in range(5, height, 20):
            for x in range(5, width, 20):
                if inside_by((x + 0.5, y + 0.5), outline) <= -MARGIN:
                    background.append((x, y, BACKGROUND, "background"))
    return cells, background, edges


def mismatches(picture, samples, colour_of=lambda sample: sample[2]):
    wrong = []
    for sample in samples:
        x, y, what = sample[0], sample[1], sample[3]
        got, want = picture.pixel(x, y), colour_of(sample)
        if any(abs(g - w) > TOLERANCE for g, w in zip(got, want)):
            wrong.append(f"{what} at ({x}, {y}): {got}, expected {want}")
    return wrong


def require_no_mismatches(wrong, what):
    if wrong:
        shown = "\n  ".join(wrong[:10])
        raise Failure(f"{what}: {len(wrong)} pixels wrong, for instance\n  {shown}")


# -- the checks --------------------------------------------------------------------------------

def check_window(x, scene):
    windows = poll(lambda: x.program_alive() and x.viewable_windows(), "the window to be mapped")
    if len(windows) != 1:
        raise Failure(f"{len(windows)} windows on the screen, expected one")
    window = windows[0]
    info = x.window_info(window)
    want = dict(zip(("width", "height", "x", "y"), scene["window"]))
    got = {key: info[key] for key in want}
    if got != want:
        raise Failure(f"window geometry {got}, expected {want}")
    title = bytes.fromhex(scene["title_utf8_hex"]).decode("utf-8")
    name = x.text_property(window, "WM_NAME")
    if name is None:
        raise Failure("the window has no WM_NAME")
    if decode_title(*name) != title:
        raise Failure(f"WM_NAME {name[0]} {decode_title(*name)!r}, expected {title!r}")
    net_name = x.text_property(window, "_NET_WM_NAME")
    if net_name is not None and decode_title(*net_name) != title:
        raise Failure(f"_NET_WM_NAME {decode_title(*net_name)!r}, expected {title!r}")
    return window


def check_behaviour(program, program_args, scene):
    cells, background, edges = expected_samples(scene)
    if len(cells) < 8 or len(background) < 8 or len(edges) < 8:
        raise Failure(f"only {len(cells)} cell and {len(background)} background samples: "
                      "the test's camera sees too little of the cloth")
    with XSession() as x:
        x.start(program, *program_args)
        window = check_window(x, scene)
        print(f"window {window:#x}: title, size {scene['window'][:2]}, position "
              f"{scene['window'][2:]} as in the scene record")

        first = first_frame(x, window)
        require_no_mismatches(mismatches(first, cells + background), "first frame")
        print(f"first frame: {len(cells)} cells and {len(background)} background pixels as "
              "the start pose puts them")

        x.focus(window)
        x.keys("w")
        outlines = wait_for_change(x, window, first, "'w' to change the picture")
        require_no_mismatches(mismatches(outlines, cells, lambda s: BACKGROUND),
                              "outlines ('w'): inside of cells")
        # The outline passes through (or right next to) the middle of every long enough edge.
        unlit = [f"{what} at ({x}, {y})" for x, y, what in edges
                 if all(outlines.pixel(x + dx, y + dy) == BACKGROUND
                        for dy in (-1, 0, 1) for dx in (-1, 0, 1))]
        require_no_mismatches(unlit, "outlines ('w'): no line at the middle of an edge")
        x.keys("W")
        wait_for_picture(x, window, first, "'W' to bring back the filled cells")
        print(f"'w' outlines the cells ({len(edges)} edges seen), 'W' fills them again")

        x.keys("x")
        wait_for_change(x, window, first, "'x' to move the camera")
        x.keys("X")
        wait_for_picture(x, window, first, "'X' to move the camera back")
        print("'x' moves the camera, 'X' moves it back")

        # Keys that are bound nowhere, then "w" "W", which change the picture and restore it
        # exactly: once the last has been drawn, the picture must be the first one again.
        x.keys("S", "q", "Escape", "1", "space", "Return", "a")
        x.keys("w")
        wait_for_change(x, window, first, "'w' after the unbound keys")
        x.keys("W")
        wait_for_picture(x, window, first, "the first frame after unbound keys and 'w' 'W'")
        print("unbound keys change nothing")

        x.keys("h")
        moved = wait_for_change(x, window, first, "'h' to move the corner and step")
        x.keys(*"s" * 10)
        stepped = wait_for_change(x, window, moved, "'s' to step the moving cloth")
        print(f"'h' changes {len(moved.differing_pixels(first))} pixels, ten 's' then "
              f"{len(stepped.differing_pixels(moved))}")


def near_in_colour(a, b):
    return all(abs(x - y) <= 1 for x, y in zip(a, b))


def cell_of(colour, rows, columns):
    """(i, j) of the cell drawn in `colour`, or None for the background or a foreign colour."""
    j, i = round(colour[0] * columns / 255), round(colour[1] * rows / 255)
    cell = tuple(round(c * 255) for c in (j / columns, i / rows, 0.5))
    return (i, j) if near_in_colour(colour, cell) else None


def unexplained(picture, expected, outlines, scene):
    """Pixels of `picture` that `expected` does not account for (see check_against_clothsim)."""
    far = picture.far_pixels(expected, 1)
    if not outlines or len(far) > picture.width * picture.height // 2000:
        return far

    def explained(x, y):
        got, want = picture.pixel(x, y), expected.pixel(x, y)
        here, there = (cell_of(c, scene["rows"], scene["columns"]) for c in (got, want))
        if here and there:  # two cells that meet at a grid point
            return abs(here[0] - there[0]) <= 1 and abs(here[1] - there[1]) <= 1
        # A line's end pixel lit in one picture only: the line is there in the other one too.
        line, blank = (got, expected) if here else (want, picture)
        return any(near_in_colour(blank.pixel(x + dx, y + dy), line)
                   for dy in (-1, 0, 1) for dx in (-1, 0, 1)
                   if 0 <= x + dx < blank.width and 0 <= y + dy < blank.height)

    return [p for p in far if not explained(*p)]


def check_against_clothsim(program, clothsim, scene, script):
    """The window at the start, after `script` and after `script` plus "w" against clothsim --png.

    Both pictures come from llvmpipe, the window through GLX and clothsim through EGL into a
    framebuffer object, and they are not bit for bit the same:
    - A channel may be one step off. Blue 0.5 is 127.5 in 8 bits, and perspective-correct
      interpolation lands it a hair above or below, pixel by pixel: both pictures hold a mix of
      127 and 128, not on the same pixels. Red and green do the same where j / columns or
      i / rows is a half step (7 / 70 is 25.5); in the 11 x 11 scenes they never are.
    - Filled cells cover the same pixels in both. Outlines differ on a few pixels where the
      outlines of neighbouring cells meet at a grid point: which cell's line wins a pixel both
      draw at (nearly) the same depth, and whether a line's last pixel is lit, rest on sub-pixel
      rounding. Such a pixel must show, in the two pictures, two cells that meet at a grid
      point, or a line in one and the background in the other with that line's colour next to
      it; and there may be at most one such pixel per 2000: a picture shifted by a pixel fails.
    """
    width, height = scene["window"][:2]

    def rendered(keys):
        result = subprocess.run([clothsim, scene["name"], "--keys", keys, "--png", "-",
                                 "--size", f"{width}x{height}"], capture_output=True, timeout=120)
        if result.returncode != 0:
            raise Failure(f"clothsim --keys {keys!r} failed: "
                          + result.stderr.decode(errors="replace"))
        return read_png(result.stdout)

    def compare(x, window, done, expected):
        outlines = done.endswith("w")
        last = []

        def matches():
            x.program_alive()
            last[:] = [x.picture(window)]
            return not unexplained(last[0], expected, outlines, scene)

        try:
            poll(matches, f"the window after {done!r} to match clothsim --png")
        except Failure as failure:
            bad = unexplained(last[0], expected, outlines, scene)
            examples = ", ".join(f"{p}: {last[0].pixel(*p)} not {expected.pixel(*p)}"
                                 for p in bad[:5])
            raise Failure(f"{failure}; {len(bad)} pixels differ, e.g. {examples}") from None
        picture = last[0]
        near = picture.differing_pixels(expected)
        far = picture.far_pixels(expected, 1)
        channels = sorted({"RGB"[c] for p in near for c in range(3)
                           if abs(picture.pixel(*p)[c] - expected.pixel(*p)[c]) == 1})
        print(f"after {done!r}: matches clothsim --png; {len(near) - len(far)} pixels one step "
              f"off in {''.join(channels) or 'no channel'}, {len(far)} where outlines meet")

    with XSession() as x:
        x.start(program)
        window = poll(lambda: x.program_alive() and x.viewable_windows(), "the window to be mapped")[0]
        first = first_frame(x, window)
        compare(x, window, "", rendered(""))
        x.focus(window)
        for pressed, done in ((script, script), ("w", script + "w")):
            expected = rendered(done)
            # A script that leaves the start pose on the screen would prove nothing.
            if not expected.far_pixels(first, 1):
                raise Failure(f"clothsim draws the start pose after {done!r}: pick another script")
            x.keys(*pressed)
            compare(x, window, done, expected)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--scene-info", required=True)
    parser.add_argument("--scene", required=True)
    parser.add_argument("--clothsim", help="compare with clothsim --png instead")
    parser.add_argument("--script", default="", help="keys to press before comparing")
    parser.add_argument("program_args", nargs="*", help="command line of the program")
    args = parser.parse_args()
    # A test run that is stopped still ends its Xvfb and program on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    missing = missing_tools()
    if missing:
        print(missing, file=sys.stderr)
        return 1
    scene = json.loads(subprocess.run([args.scene_info, args.scene], check=True,
                                      capture_output=True).stdout)
    try:
        if args.clothsim:
            check_against_clothsim(args.program, args.clothsim, scene, args.script)
        else:
            check_behaviour(args.program, args.program_args, scene)
    except Failure as failure:
        print(f"FAIL {args.scene}: {failure}", file=sys.stderr)
        return 1
    print(f"PASS {args.scene}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
