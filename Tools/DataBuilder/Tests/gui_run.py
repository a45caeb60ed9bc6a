#!/usr/bin/env python3
"""Runs vorel-player headless over the GUI test bundle and checks the controls it draws and clicks.

usage: gui_run.py <vorel-player> <bundle folder> <device kind> <golden png> [<device profile>]
                  [--write-golden]
Two runs of "-batchmode -virtual-clock -screen 160x120 -frames 30 -input <script>", each ending
with status 0 after starting the device of the kind asked for (8 or 11):
- a tap on the button after the dumped frame ("-dump-frame 3 <file>"): the picture must equal the
  golden, each channel within 2 on 99.5% of the pixels; "clicked" is logged exactly once; the
  skin's name and two of its styles are logged as the content builder wrote them;
- a touch that starts on the button and ends outside it: nothing is logged as "clicked".
With --write-golden the first run's picture replaces the golden (for review). Prints the figures
and "gui run checked" when all of that holds.
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

DEVICE_LINES = {8: "Creating OpenGLES2.0 graphics device", 11: "Creating OpenGL ES 3.0 graphics device"}
TAP = "@10 touch began 1 100 84\n@12 touch ended 1 100 84\n"
SLIDE = "@10 touch began 1 100 84\n@11 touch moved 1 100 116\n@12 touch ended 1 100 116\n"
TEXT = "(0.900, 0.900, 0.900, 1.000)"
SKIN_LINES = [
    "skin GameSkin font=Arial",
    "skin style box normal=box %s hover=none %s active=none %s onNormal=none %s border=6,6,6,6 margin=4,4,4,4 "
    "padding=4,4,4,4 overflow=0,0,0,0 alignment=UpperCenter wordWrap=False font=none" % ((TEXT,) * 4),
    "skin style button normal=button %s hover=button hover %s active=button active %s onNormal=button on %s "
    "border=6,6,6,6 margin=4,4,4,4 padding=6,6,3,3 overflow=0,0,0,0 alignment=MiddleCenter wordWrap=False font=none"
    % ((TEXT,) * 4),
]


def run(player, bundle, profile, script, work, picture=None):
    input_path = os.path.join(work, "input.txt")
    with open(input_path, "w") as f:
        f.write(script)
    command = [player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-screen", "160x120", "-frames", "30",
               "-input", input_path, "-defaults", os.path.join(work, "defaults")]
    if picture:
        command += ["-dump-frame", "3", picture]
    if profile:
        command += ["-device", profile]
    out_path = os.path.join(work, "out.txt")
    with open(out_path, "w") as out:
        status = subprocess.call(command, stdout=out, stderr=subprocess.STDOUT)
    with open(out_path, errors="replace") as out:
        return status, out.read().splitlines()


def messages(lines):
    """The logged texts without the script log's source suffix."""
    return [line.split(" (Filename:")[0].strip() for line in lines]


def check_run(status, lines, kind, failures, what):
    if status != 0:
        failures.append("%s: exit status %d" % (what, status))
    kinds = [k for k, text in DEVICE_LINES.items() if any(text in line for line in lines)]
    if kinds != [kind]:
        failures.append("%s: devices %s started, %d wanted" % (what, kinds, kind))
    return messages(lines).count("clicked")


def share_within(picture, golden, tolerance):
    a = Image.open(picture).convert("RGBA")
    b = Image.open(golden).convert("RGBA")
    if a.size != b.size:
        return None
    pa, pb = a.tobytes(), b.tobytes()
    close = sum(1 for i in range(0, len(pa), 4)
                if all(abs(pa[i + c] - pb[i + c]) <= tolerance for c in range(4)))
    return close / float(a.size[0] * a.size[1])


def main():
    arguments = sys.argv[1:]
    write = "--write-golden" in arguments
    arguments = [a for a in arguments if a != "--write-golden"]
    if len(arguments) not in (4, 5):
        print(__doc__)
        return 2
    player, bundle, kind, golden = arguments[0], arguments[1], int(arguments[2]), arguments[3]
    profile = arguments[4] if len(arguments) > 4 else None
    failures = []
    with tempfile.TemporaryDirectory() as work:
        picture = os.path.join(work, "frame.png")
        status, lines = run(player, bundle, profile, TAP, work, picture)
        clicks = check_run(status, lines, kind, failures, "tap")
        print("tap: %d clicked lines" % clicks)
        if clicks != 1:
            failures.append("the tap logged 'clicked' %d times" % clicks)
        for expected in SKIN_LINES:
            if expected not in messages(lines):
                failures.append("the skin line '%s' is missing" % expected)
                found = [line for line in lines if line.startswith("skin")]
                failures.append("skin lines seen: %s" % found)
        if not os.path.exists(picture):
            failures.append("no picture written")
        else:
            if write:
                Image.open(picture).save(golden)
            share = share_within(picture, golden, 2)
            print("against %s: %s of the pixels within 2" % (golden, share))
            if share is None or share < 0.995:
                failures.append("the picture differs from %s" % golden)
        if failures:
            print("\n".join(lines[-30:]))
        status, lines = run(player, bundle, profile, SLIDE, work)
        clicks = check_run(status, lines, kind, failures, "slide")
        print("slide: %d clicked lines" % clicks)
        if clicks != 0:
            failures.append("a touch leaving the button logged 'clicked' %d times" % clicks)
    for failure in failures:
        print("failed: " + failure)
    if failures:
        return 1
    print("gui run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
