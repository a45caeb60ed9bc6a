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
import sys

from gui_run import play_first_and_then
from play import finish

SCREEN = (320, 240)
FRAMES = 120
# Screen points of the controls in the window at (10, 10) as the first picture shows them.
FIELD, TOGGLE, THIRD_MODE, FIFTH_WORLD = (60, 42), (40, 70), (255, 95), (90, 186)


def tap(frame, point):
    x, y = point
    return "@%d touch began 1 %d %d\n@%d touch ended 1 %d %d\n" % (frame, x, y, frame + 2, x, y)


TOUCHES = (tap(10, FIELD) + "@20 text \"north\"\n@22 keyboard-done\n" + tap(30, TOGGLE) + tap(40, THIRD_MODE) +
           tap(50, FIFTH_WORLD))
WANTED = ["name north", "hardcore True", "mode 2", "world 4"]


def main():
    failures, chosen, write = play_first_and_then(__doc__, SCREEN, FRAMES, TOUCHES, 100, "chosen")
    logged = [m for m in chosen.texts if m.split(" ")[0] in ("name", "hardcore", "mode", "world")]
    print("logged: %s" % logged)
    if logged != WANTED:
        failures.append("the menu logged %s, %s wanted" % (logged, WANTED))
    return finish(failures, chosen.lines, "start menu run checked", write)


if __name__ == "__main__":
    sys.exit(main())
