#!/usr/bin/env python3
"""Plays the game's menus through the player with scripted touches, twice.

usage: menu_run.py <vorel-player> <bundle folder> <mono> <WorldTool.exe> <menu.input> <load.input>
                   <progress golden> [<device profile>]
Both runs are "-batchmode -virtual-clock -screen 854x480@1 -frames 600" with XDG_DATA_HOME and
XDG_STATE_HOME in a temporary folder. The first run touches "New world" and "Create": its frame at
the tick after "Create" must match the progress screen's golden (within 2 per channel), and its log
must show the state changes 0 -> 2 and 2 -> 1 and the game entered with the first size preset's
world; then it touches the in-game menu button at (762, 60), "Save" and slot 1, and must log the
in-game menu (1 -> 3) and the slot saved. The second run touches "Load" and slot 1 and must log
that save loaded, a world of the same size, and the game entered, with no generation between (the
state goes from 2 to 1 at the next frame). The third run does the same over a world save the
library's tool made in slot 1. Prints "menu run checked" when all of that holds.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "Tools", "DataBuilder", "Tests"))
from compare_png import largest_difference  # noqa: E402
from PIL import Image  # noqa: E402

PROGRESS_FRAME = 97
# The hint label's two lines in screen points (left, top, right, bottom) and the camera's clear colour.
HINT_AREA = (327, 180, 727, 230)
BACKGROUND = (48, 76, 120)


def run(player, bundle, script, home, profile, dump=None):
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(home, "data"), XDG_STATE_HOME=os.path.join(home, "state"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), LIBGL_ALWAYS_SOFTWARE="1")
    args = [player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-screen", "854x480@1",
            "-input", script, "-frames", "600"]
    if dump:
        args += ["-dump-frame", str(PROGRESS_FRAME), dump]
    if profile:
        args += ["-device", profile]
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    lines = done.stdout.decode("utf-8", "replace").splitlines()
    return done.returncode, [line for line in lines if line.startswith("Tarnholm: ")], lines


def main():
    player, bundle, mono, tool, menu_input, load_input, golden = sys.argv[1:8]
    profile = sys.argv[8] if len(sys.argv) > 8 else None
    failures = []
    with tempfile.TemporaryDirectory() as home:
        frame = os.path.join(home, "progress.png")
        status, log, lines = run(player, bundle, menu_input, home, profile, frame)
        print("first run:\n  " + "\n  ".join(log))
        if status != 0:
            failures.append("the first run ended with status %d" % status)
        for wanted in ("Tarnholm: state 0 -> 2", "Tarnholm: entered the game: a world of 64 x 64 x 64 tiles",
                       "Tarnholm: state 2 -> 1", "Tarnholm: state 1 -> 3"):
            if wanted not in log:
                failures.append("the first run did not log %r" % wanted)
        if not any(re.match(r"Tarnholm: saved slot 1 \(\d+ bytes\)$", line) for line in log):
            failures.append("the first run did not save slot 1 from the in-game menu")
        if os.path.exists(frame):
            picture, reference = Image.open(frame).convert("RGBA"), Image.open(golden).convert("RGBA")
            # The hint is drawn at random: its two lines are compared as "something drawn" only.
            hint = picture.crop(HINT_AREA)
            drawn = sum(1 for p in hint.getdata() if max(abs(p[c] - BACKGROUND[c]) for c in range(3)) > 8)
            for image in (picture, reference):
                image.paste(BACKGROUND + (255,), HINT_AREA)
            difference = largest_difference(reference, picture)
            print("progress frame against %s: largest channel difference %d outside the hint, %d hint pixels drawn" %
                  (golden, difference, drawn))
            if reference.size != picture.size or difference > 2 or drawn < 100:
                failures.append("the progress frame differs from its golden (kept as %s)" % keep(frame, golden))
        else:
            failures.append("no progress frame was dumped")
        started = [line for line in log if line.startswith("Tarnholm: started in state 0, saves in ")]
        if len(started) != 1:
            failures.append("the first run's start line: %s" % started)
            report(failures, lines)
            return 1
        saves = started[0].split(", saves in ", 1)[1]

        # The game's own save, loaded again.
        status, log, lines = run(player, bundle, load_input, home, profile)
        print("second run:\n  " + "\n  ".join(log))
        if status != 0:
            failures.append("the second run ended with status %d" % status)
        check_load(log, "Tarnholm: loaded slot 1: a world of 64 x 64 x 64 tiles", "the second run", failures)

        # A save of the library's own tool over the same configuration, in slot 1.
        made = os.path.join(home, "made")
        os.makedirs(made)
        demo = subprocess.run([mono, "--debug", tool, "demo", "--out", made, "--config", os.path.join(bundle, "Config")],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if demo.returncode != 0:
            failures.append("the world tool ended with status %d" % demo.returncode)
            report(failures, demo.stdout.decode("utf-8", "replace").splitlines())
            return 1
        os.makedirs(saves, exist_ok=True)
        shutil.copy(os.path.join(made, "world.sav"), os.path.join(saves, "Slot0.world"))
        status, log, lines = run(player, bundle, load_input, home, profile)
        print("third run:\n  " + "\n  ".join(log))
        if status != 0:
            failures.append("the third run ended with status %d" % status)
        check_load(log, r"Tarnholm: loaded slot 1: a world of \d+ x \d+ x \d+ tiles", "the third run", failures)
    report(failures, lines)
    return 1 if failures else 0


def check_load(log, pattern, name, failures):
    """The slot loaded once, then 0 -> 2, the game entered and 2 -> 1 with no generation between."""
    loaded = [i for i, line in enumerate(log) if re.match(pattern, line)]
    if len(loaded) != 1:
        failures.append("%s did not log the loaded slot once" % name)
        return
    after = log[loaded[0] + 1:loaded[0] + 4]
    if (len(after) != 3 or after[0] != "Tarnholm: state 0 -> 2" or
            not after[1].startswith("Tarnholm: entered the game: a world of") or after[2] != "Tarnholm: state 2 -> 1"):
        failures.append("%s: the load was not followed by 0 -> 2, the game entered and 2 -> 1: %s" % (name, after))


def keep(frame, golden):
    target = os.path.join(os.getcwd(), "menu-" + os.path.basename(golden))
    shutil.copy(frame, target)
    return target


def report(failures, lines):
    for failure in failures:
        print("failed: " + failure)
    if failures:
        print("\n".join(lines[-30:]))
    else:
        print("menu run checked")


if __name__ == "__main__":
    sys.exit(main())
