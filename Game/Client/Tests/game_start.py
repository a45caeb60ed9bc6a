#!/usr/bin/env python3
"""Runs vorel-player headless over the game's bundle and checks the game controller's start-up.

usage: game_start.py <vorel-player> <bundle folder> <frames>
The player must end with status 0 after the application delegate's lines and report the frames it
ran; the controller must log its start in the main menu once ("Tarnholm: started in state 0, ...")
and no state change; no exception and no missing built-in resource may be logged. Prints
"game start checked" when all of that holds.
"""
import os
import re
import subprocess
import sys
import tempfile


def main():
    player, bundle, frames = sys.argv[1], sys.argv[2], int(sys.argv[3])
    failures = []
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"), XDG_STATE_HOME=os.path.join(work, "state"))
        done = subprocess.run([player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-frames", str(frames),
                               "-defaults", os.path.join(work, "defaults")],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    lines = done.stdout.decode("utf-8", "replace").splitlines()
    if done.returncode != 0:
        failures.append("exit status %d" % done.returncode)
    delegate = [line for line in lines if line.startswith("-> application")]
    expected = ["-> applicationDidFinishLaunching()", "-> applicationDidBecomeActive()", "-> applicationWillTerminate()"]
    if delegate != expected:
        failures.append("delegate lines %s" % delegate)
    ran = [int(m.group(1)) for m in (re.match(r"-> frames: (\d+),", line) for line in lines) if m]
    if ran != [frames]:
        failures.append("frame report %s" % ran)
    game = [line for line in lines if line.startswith("Tarnholm: ")]
    if len(game) != 1 or not game[0].startswith("Tarnholm: started in state 0, saves in "):
        failures.append("the controller's lines %s" % game)
    bad = [line for line in lines if "Exception" in line or "could not be loaded from the resource file" in line]
    if bad:
        failures.append("logged: %s" % bad[:3])
    for failure in failures:
        print("failed: " + failure)
    if failures:
        print("\n".join(lines[-40:]))
        return 1
    print("game start checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
