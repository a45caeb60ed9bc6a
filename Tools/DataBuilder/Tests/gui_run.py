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
import sys
import tempfile

from play import WRITE_GOLDEN, check_golden, finish, play, take_flag, with_profile

SCREEN = (160, 120)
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


def play_input(player, bundle, profile, kind, script, work, label, screen, frames, dump=None, golden=None,
               write=False):
    """A run that plays the input script on the device of the kind; with a dump its picture must match
    the golden (each channel within 2 on 99.5% of the pixels), or is written there with write."""
    run = play(player, bundle, frames, work, dumps=[dump] if dump else [], screen=screen, profile=profile,
               device=kind, label=label, inputs=script)
    if dump and run.picture():
        check_golden(run.picture(), golden, write, run.failures, 2, 0.995, label)
    return run


def play_first_and_then(usage, screen, frames, script, frame, name):
    """The two runs of the command line "<vorel-player> <bundle folder> <device kind> <golden prefix>
    [<device profile>] [--write-golden]": without input, frame 3 against <golden prefix>-first.png;
    then with the input script, the frame against <golden prefix>-<name>.png. Answers (the failures
    of both, the second run, whether the goldens were written)."""
    arguments = sys.argv[1:]
    write = take_flag(arguments, WRITE_GOLDEN)
    (player, bundle, kind, golden), profile = with_profile(arguments, 4, usage)
    with tempfile.TemporaryDirectory() as work:
        first = play_input(player, bundle, profile, int(kind), "", work, "first", screen, frames, 3,
                           golden + "-first.png", write)
        if first.failures:
            print("\n".join(first.lines[-30:]))
        then = play_input(player, bundle, profile, int(kind), script, work, name, screen, frames, frame,
                          "%s-%s.png" % (golden, name), write)
    return first.failures + then.failures, then, write


def main():
    arguments = sys.argv[1:]
    write = take_flag(arguments, WRITE_GOLDEN)
    (player, bundle, kind, golden), profile = with_profile(arguments, 4, __doc__)
    kind = int(kind)
    with tempfile.TemporaryDirectory() as work:
        tap = play_input(player, bundle, profile, kind, TAP, work, "tap", SCREEN, 30, 3, golden, write)
        failures = tap.failures
        clicks = tap.texts.count("clicked")
        print("tap: %d clicked lines" % clicks)
        if clicks != 1:
            failures.append("the tap logged 'clicked' %d times" % clicks)
        for expected in SKIN_LINES:
            if expected not in tap.texts:
                failures.append("the skin line '%s' is missing" % expected)
                found = [line for line in tap.lines if line.startswith("skin")]
                failures.append("skin lines seen: %s" % found)
        if failures:
            print("\n".join(tap.lines[-30:]))
        slide = play_input(player, bundle, profile, kind, SLIDE, work, "slide", SCREEN, 30)
        failures += slide.failures
        clicks = slide.texts.count("clicked")
        print("slide: %d clicked lines" % clicks)
        if clicks != 0:
            failures.append("a touch leaving the button logged 'clicked' %d times" % clicks)
    return finish(failures, None, "gui run checked", write)


if __name__ == "__main__":
    sys.exit(main())
