#!/usr/bin/env python3
"""Builds the touch test's Data folder and runs the player over it with three scripted touches.

usage: touch_pick.py <DataBuilder> <vorel-player> <description> <input script> <work folder>
       [--device <profile>] [managed arguments of the builder...]
The player must end with status 0, and the picker's lines must read, in order, a hit on "Target"
(the nearest hit and every hit), a miss of both casts, a hit on "Target" again. Prints "touch picks checked" when they do.
"""
import os
import subprocess
import sys


def main():
    builder, player, description, script, work = sys.argv[1:6]
    rest = sys.argv[6:]
    device = []
    if rest[:1] == ["--device"]:
        device = ["-device", rest[1]]
        rest = rest[2:]
    data = os.path.join(work, "Data")
    status = subprocess.call([builder, description, data] + rest)
    if status != 0:
        print("the builder ended with status %d" % status)
        return 1
    out_path = os.path.join(work, "out%s.txt" % ("-device" if device else ""))
    with open(out_path, "w") as out:
        status = subprocess.call([player, "-batchmode", "-virtual-clock", "-bundlePath", work, "-screen", "320x240",
                                  "-frames", "60", "-input", script, "-defaults", os.path.join(work, "defaults")] + device,
                                 stdout=out, stderr=subprocess.STDOUT)
    with open(out_path, errors="replace") as out:
        lines = out.read().splitlines()
    # The log line carries the script's file and line after the message.
    picks = [line.split(" (Filename:")[0] for line in lines if line.startswith("TouchPicker ")]
    on_target = ["TouchPicker hit Target on Target", "TouchPicker all Target on Target"]
    expected = on_target + ["TouchPicker hit nothing", "TouchPicker all nothing"] + on_target
    failures = []
    if status != 0:
        failures.append("player exit status %d" % status)
    if picks != expected:
        failures.append("picks %r, expected %r" % (picks, expected))
    if failures:
        print("\n".join(lines[-30:]))
        print("; ".join(failures))
        return 1
    print("touch picks checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
