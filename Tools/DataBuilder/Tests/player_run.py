#!/usr/bin/env python3
"""Runs vorel-player headless over a built bundle and checks its first scene's script log.

usage: player_run.py <vorel-player> <bundle folder> <frames> <script> [<fields>]
The player must end with status 0 after the application delegate's lines; the script must log
"<script> Awake <fields>" and "<script> Start <fields>" once each and "<script> Update <n>" for
every frame the player ran, n counting from 1: the display-link frames it reports
("-> frames: N") and the two frames of showing the game view. No built-in resource may be missing
from the bundle's built-in file (the engine's "could not be loaded from the resource file" line).
Prints "player run checked" when all of that holds. The test content's Probe prints the field values of player.description.
"""
import re
import sys
import tempfile

from play import play

# Frames run inside showGameUI: one unpresented frame, then the first repaint.
GAME_VIEW_FRAMES = 2


def run_player(player, bundle, frames, environment=None):
    """Runs the player headless for the frames; answers its status and its output lines."""
    with tempfile.TemporaryDirectory() as work:
        run = play(player, bundle, frames, work, environment=environment)
    return run.status, run.lines


def run_failures(status, lines, frames):
    """What any player run must show: status 0, the delegate's lines, the frame report, no missing built-in."""
    failures = []
    if status != 0:
        failures.append("exit status %d" % status)
    delegate = [line for line in lines if line.startswith("-> application")]
    expected = ["-> applicationDidFinishLaunching()", "-> applicationDidBecomeActive()", "-> applicationWillTerminate()"]
    if delegate != expected:
        failures.append("delegate lines %s" % delegate)
    ran = [int(m.group(1)) for m in (re.match(r"-> frames: (\d+),", line) for line in lines) if m]
    if ran != [frames]:
        failures.append("frame report %s" % ran)
    missing = [line for line in lines if "could not be loaded from the resource file" in line]
    if missing:
        failures.append("built-in resources missing: %s" % missing[:3])
    return failures


def main():
    player, bundle, frames, script = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    fields = sys.argv[5] if len(sys.argv) > 5 else ""
    status, lines = run_player(player, bundle, frames)
    failures = run_failures(status, lines, frames)
    for method in ("Awake", "Start"):
        logged = [line for line in lines if line.startswith("%s %s" % (script, method))]
        if logged != [("%s %s %s" % (script, method, fields)).rstrip()]:
            failures.append("%s lines %s" % (method, logged))
    updates = [line for line in lines if line.startswith("%s Update " % script)]
    wanted = ["%s Update %d" % (script, n) for n in range(1, frames + GAME_VIEW_FRAMES + 1)]
    if updates != wanted:
        failures.append("%d Update lines, %d wanted (first %s, last %s)" %
                        (len(updates), len(wanted), updates[:1], updates[-1:]))
    for failure in failures:
        print("failed: " + failure)
    if failures:
        print("\n".join(lines[-40:]))
        return 1
    print("player run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
