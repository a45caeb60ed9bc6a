#!/usr/bin/env python3
"""Runs vorel-player headless over the automatic-layout test bundle and checks the window it draws.

usage: gui_layout_run.py <vorel-player> <bundle folder> <device kind> <golden prefix> [<device profile>]
                         [--write-golden]
Two runs of "-batchmode -virtual-clock -screen 320x240 -frames 60 -input <script>", each ending
with status 0 after starting the device of the kind asked for (8 or 11):
- no input, "-dump-frame 3": the picture equals <golden prefix>-first.png;
- a touch dragging the slider's thumb 50 pixels right, then one dragging the scroll view's bar
  thumb 50 pixels down, "-dump-frame 50": the last logged "slider" value and "scroll" offset are
  what the drags give (50 / pixels per value), and the picture equals <golden prefix>-scrolled.png.
Pictures match when each channel is within 2 on 99.5% of the pixels. With --write-golden the runs'
pictures replace the goldens (for review). Prints the figures and "gui layout run checked".
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

DEVICE_LINES = {8: "Creating OpenGLES2.0 graphics device", 11: "Creating OpenGL ES 3.0 graphics device"}
# The window is at (20, 20). The slider (10, 44, 200, 12) in it has the skin's padding -1 at both
# ends and a thumb 10 wide (its padding): (200 + 2 - 10) / 100 pixels per value; the thumb at 0
# spans window x 9 to 19. The view (10, 64, 260, 128) over content 480 high has its bar (12 wide,
# margin left 1) right of a clip 247 wide; its thumb is 12 plus 128 of 480 in 128 - 12 pixels.
SLIDER_PIXELS_PER_VALUE = (200 + 2 - 10) / 100.0
BAR_PIXELS_PER_VALUE = (128 - 12) / 480.0
DRAGS = ("@10 touch began 1 34 70\n@12 touch moved 1 84 70\n@14 touch ended 1 84 70\n"
         "@20 touch began 1 284 100\n@22 touch moved 1 284 150\n@24 touch ended 1 284 150\n")


def run(player, bundle, profile, script, work, frame, picture):
    input_path = os.path.join(work, "input.txt")
    with open(input_path, "w") as f:
        f.write(script)
    command = [player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-screen", "320x240", "-frames", "60",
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


def last_value(lines, word):
    values = [float(m.split()[1]) for m in messages(lines) if m.startswith(word + " ")]
    return values[-1] if values else None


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
        picture = os.path.join(work, "scrolled.png")
        status, lines = run(player, bundle, profile, DRAGS, work, 50, picture)
        check(status, lines, kind, picture, golden + "-scrolled.png", write, failures, "scrolled")
        slider, scroll = last_value(lines, "slider"), last_value(lines, "scroll")
        want_slider, want_scroll = 50 / SLIDER_PIXELS_PER_VALUE, 50 / BAR_PIXELS_PER_VALUE
        print("slider %s (%.3f wanted), scroll %s (%.3f wanted)" % (slider, want_slider, scroll, want_scroll))
        if slider is None or abs(slider - want_slider) > 0.001:
            failures.append("the slider logged %s" % slider)
        if scroll is None or abs(scroll - want_scroll) > 0.001:
            failures.append("the scroll view logged %s" % scroll)
        if failures:
            print("\n".join(lines[-30:]))
    for failure in failures:
        print("failed: " + failure)
    if failures:
        return 1
    print("gui layout run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
