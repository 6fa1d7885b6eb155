#!/usr/bin/env python3
"""The manual pages the build made, against the programs' own help and the scene table.

- every page renders through groff's man macros without a warning (groff -man -ww -z);
- every entry of `clothsim --help` and `cloth_studio --help` (an option with its value and what it
  does, a key, a parameter, an exit status), every paragraph and every form of the synopsis is in
  the program's page, word for word;
- the seven programs' page names each program with its window title, size and position, as the
  scene table has them (gui_scene_info), and every key that clothsim --help lists;
- each page's NAME line is one that lexgrog (man-db's whatis parser) reads, with all its names;
- the pages in the build are what the generator writes now.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

PAGES = ["clothsim", "cloth_studio", "clothsim-programs"]


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, check=False, **kwargs)


def flowing(text):
    """The words of a text, one space between them, with troff's dashes back to ASCII ones."""
    for dash in ("\u2010", "\u2011", "\u2212"):
        text = text.replace(dash, "-")
    return " ".join(text.split())


def rendered(page):
    """The page as text: a wide line, no hyphenation, no bold or underlining."""
    result = run(["groff", "-man", "-Tutf8", "-rLL=300n", "-P-cbou", page])
    if result.returncode != 0:
        raise AssertionError(f"groff failed on {page}: {result.stderr}")
    return flowing(result.stdout)


def help_blocks(text):
    """The entries and paragraphs of a --help text, and the forms of its synopsis, each as flowing text.

    A form starts after "usage: " or under it at the same column, wrapped further in; a section's
    heading ends with ":" at the left margin; an entry starts two columns in, its wrapped lines
    further in; a paragraph starts at the left margin.
    """
    blocks, forms, kind = [], [], None
    for line in text.splitlines():
        indent = len(line) - len(line.lstrip(" "))
        if not line.strip():
            kind = None
        elif line.startswith("usage: ") or (kind == "form" and indent == len("usage: ")):
            forms.append(line[len("usage: "):])
            kind = "form"
        elif kind == "form":
            forms[-1] += " " + line
        elif indent == 0 and line.endswith(":") and kind is None:
            pass
        elif indent == 2:
            blocks.append(line)
            kind = "entry"
        elif indent > 2 and kind == "entry" or indent == 0 and kind == "paragraph":
            blocks[-1] += " " + line
        else:
            blocks.append(line)
            kind = "paragraph" if indent == 0 else "entry"
    return [flowing(block) for block in blocks], [flowing(form) for form in forms]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--man-dir", required=True)
    parser.add_argument("--clothsim", required=True)
    parser.add_argument("--studio", required=True)
    parser.add_argument("--scene-info", required=True)
    parser.add_argument("--generator", required=True, nargs="+",
                        help="the generator and its arguments after the folder")
    parser.add_argument("--scenes", required=True, nargs="+")
    args = parser.parse_args()
    faults = []

    pages = {name: os.path.join(args.man_dir, name + ".1") for name in PAGES}
    for name, path in pages.items():
        warnings = run(["groff", "-man", "-ww", "-z", path])
        if warnings.returncode != 0 or warnings.stderr:
            faults.append(f"{name}.1 does not render cleanly: {warnings.stderr.strip()}")
    text = {name: rendered(path) for name, path in pages.items()}

    helps = {}
    for name, program in (("clothsim", args.clothsim), ("cloth_studio", args.studio)):
        result = run([program, "--help"])
        if result.returncode != 0:
            faults.append(f"{name} --help ended with status {result.returncode}")
        helps[name] = result.stdout
        blocks, forms = help_blocks(result.stdout)
        if len(blocks) < 5 or not forms:
            faults.append(f"{name} --help reads as {len(blocks)} blocks and {len(forms)} forms")
        for block in blocks + forms:
            if block not in text[name]:
                faults.append(f"{name}.1 lacks what --help says: {block!r}")

    key_entries = help_blocks(helps["clothsim"].split("\nKeys:\n")[1].split("\n\n")[0])[0]
    if len(key_entries) != 15:
        faults.append(f"clothsim --help lists {len(key_entries)} keys, not the fifteen")
    programs = text["clothsim-programs"]
    for key in key_entries:
        if key not in programs:
            faults.append(f"clothsim-programs.1 lacks the key {key!r}")
    for scene in args.scenes:
        info = json.loads(run([args.scene_info, scene]).stdout)
        title = bytes.fromhex(info["title_utf8_hex"]).decode("utf-8")
        width, height, x, y = info["window"]
        expected = f'clothsim-{scene} window title "{flowing(title)}", {width} x {height} pixels at ({x}, {y})'
        if expected not in programs:
            faults.append(f"clothsim-programs.1 lacks {expected!r}")

    names = {"clothsim": ["clothsim"], "cloth_studio": ["cloth_studio"],
             "clothsim-programs": [f"clothsim-{scene}" for scene in args.scenes]}
    for name, path in pages.items():
        whatis = run(["lexgrog", path]).stdout
        found = re.findall(r'^[^:]+: "(\S+) - ', whatis, re.MULTILINE)
        if found != names[name]:
            faults.append(f"lexgrog reads the names {found} from {name}.1, not {names[name]}")

    with tempfile.TemporaryDirectory() as folder:
        made = run([args.generator[0], folder] + args.generator[1:])
        if made.returncode != 0:
            faults.append(f"the generator failed: {made.stderr}")
        for name, path in pages.items():
            with open(path, "rb") as built, open(os.path.join(folder, name + ".1"), "rb") as fresh:
                if built.read() != fresh.read():
                    faults.append(f"{name}.1 in the build is not what the generator writes now")

    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
