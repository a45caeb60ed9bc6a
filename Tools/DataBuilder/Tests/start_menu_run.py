#!/usr/bin/env python3
"""Runs vorel-player headless over the start-menu test bundle and checks the menu it lays out.

usage: start_menu_run.py <vorel-player> <bundle folder> <device kind> <golden prefix> [<device profile>]
                         [--write-golden]
Two runs of "-batchmode -virtual-clock -screen 320x240 -frames 120 -input <script>", each ending
with status 0 after starting the device of the kind asked for (8 or 11):
- no input, "-dump-frame 3": the picture equals <golden prefix>-first.png;
- a touch on the name field, the keyboard's "text" and "keyboard-done" lines, then touches on the
  toggle, the third mode and the fifth world, "-dump-frame 100": the log holds "name north",
  "hardcore True", "mode 2" and "world 4" once each, and the picture equals <golden prefix>-chosen.png.
Pictures match when each channel is within 2 on 99.5% of the pixels. With --write-golden the runs'
pictures replace the goldens (for review). Prints the figures and "start menu run checked".
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

DEVICE_LINES = {8: "Creating OpenGLES2.0 graphics device", 11: "Creating OpenGL ES 3.0 graphics device"}
# Screen points of the controls in the window at (10, 10) as the first picture shows them.
FIELD, TOGGLE, THIRD_MODE, FIFTH_WORLD = (60, 42), (40, 70), (255, 95), (90, 186)


def tap(frame, point):
    x, y = point
    return "@%d touch began 1 %d %d\n@%d touch ended 1 %d %d\n" % (frame, x, y, frame + 2, x, y)


TOUCHES = (tap(10, FIELD) + "@20 text \"north\"\n@22 keyboard-done\n" + tap(30, TOGGLE) + tap(40, THIRD_MODE) +
           tap(50, FIFTH_WORLD))
WANTED = ["name north", "hardcore True", "mode 2", "world 4"]


def run(player, bundle, profile, script, work, frame, picture):
    input_path = os.path.join(work, "input.txt")
    with open(input_path, "w") as f:
        f.write(script)
    command = [player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-screen", "320x240", "-frames", "120",
               "-input", input_path, "-defaults", os.path.join(work, "defaults"), "-dump-frame", str(frame), picture]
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


def share_within(picture, golden, tolerance):
    a = Image.open(picture).convert("RGBA")
    b = Image.open(golden).convert("RGBA")
    if a.size != b.size:
        return None
    pa, pb = a.tobytes(), b.tobytes()
    close = sum(1 for i in range(0, len(pa), 4)
                if all(abs(pa[i + c] - pb[i + c]) <= tolerance for c in range(4)))
    return close / float(a.size[0] * a.size[1])


def check(status, lines, kind, picture, golden, write, failures, what):
    if status != 0:
        failures.append("%s: exit status %d" % (what, status))
    kinds = [k for k, text in DEVICE_LINES.items() if any(text in line for line in lines)]
    if kinds != [kind]:
        failures.append("%s: devices %s started, %d wanted" % (what, kinds, kind))
    if not os.path.exists(picture):
        failures.append("%s: no picture written" % what)
        return
    if write:
        Image.open(picture).save(golden)
    share = share_within(picture, golden, 2)
    print("%s against %s: %s of the pixels within 2" % (what, golden, share))
    if share is None or share < 0.995:
        failures.append("%s: the picture differs from %s" % (what, golden))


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
        picture = os.path.join(work, "first.png")
        status, lines = run(player, bundle, profile, "", work, 3, picture)
        check(status, lines, kind, picture, golden + "-first.png", write, failures, "first")
        if failures:
            print("\n".join(lines[-30:]))
        picture = os.path.join(work, "chosen.png")
        status, lines = run(player, bundle, profile, TOUCHES, work, 100, picture)
        check(status, lines, kind, picture, golden + "-chosen.png", write, failures, "chosen")
        logged = [m for m in messages(lines) if m.split(" ")[0] in ("name", "hardcore", "mode", "world")]
        print("logged: %s" % logged)
        if logged != WANTED:
            failures.append("the menu logged %s, %s wanted" % (logged, WANTED))
        if failures:
            print("\n".join(lines[-30:]))
    for failure in failures:
        print("failed: " + failure)
    if failures:
        return 1
    print("start menu run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
