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
import sys

from gui_run import play_first_and_then
from play import finish

SCREEN = (320, 240)
FRAMES = 60
# The window is at (20, 20). The slider (10, 44, 200, 12) in it has the skin's padding -1 at both
# ends and a thumb 10 wide (its padding): (200 + 2 - 10) / 100 pixels per value; the thumb at 0
# spans window x 9 to 19. The view (10, 64, 260, 128) over content 480 high has its bar (12 wide,
# margin left 1) right of a clip 247 wide; its thumb is 12 plus 128 of 480 in 128 - 12 pixels.
SLIDER_PIXELS_PER_VALUE = (200 + 2 - 10) / 100.0
BAR_PIXELS_PER_VALUE = (128 - 12) / 480.0
DRAGS = ("@10 touch began 1 34 70\n@12 touch moved 1 84 70\n@14 touch ended 1 84 70\n"
         "@20 touch began 1 284 100\n@22 touch moved 1 284 150\n@24 touch ended 1 284 150\n")


def last_value(texts, word):
    values = [float(m.split()[1]) for m in texts if m.startswith(word + " ")]
    return values[-1] if values else None


def main():
    failures, scrolled, write = play_first_and_then(__doc__, SCREEN, FRAMES, DRAGS, 50, "scrolled")
    slider, scroll = last_value(scrolled.texts, "slider"), last_value(scrolled.texts, "scroll")
    want_slider, want_scroll = 50 / SLIDER_PIXELS_PER_VALUE, 50 / BAR_PIXELS_PER_VALUE
    print("slider %s (%.3f wanted), scroll %s (%.3f wanted)" % (slider, want_slider, scroll, want_scroll))
    if slider is None or abs(slider - want_slider) > 0.001:
        failures.append("the slider logged %s" % slider)
    if scroll is None or abs(scroll - want_scroll) > 0.001:
        failures.append("the scroll view logged %s" % scroll)
    return finish(failures, scrolled.lines, "gui layout run checked", write)


if __name__ == "__main__":
    sys.exit(main())
