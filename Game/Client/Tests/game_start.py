#!/usr/bin/env python3
"""Runs vorel-player headless over the game's bundle and checks the game controller's start-up.

usage: game_start.py <vorel-player> <bundle folder> <frames>
What every player run must show (Tools/DataBuilder/Tests/player_run.py: status 0, the delegate's
lines, the frame report, no missing built-in resource), and the controller's start in the main menu
logged once ("Tarnholm: started in state 0, ...") with no state change and no exception. Prints
"game start checked" when all of that holds.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "Tools", "DataBuilder", "Tests"))
from player_run import run_failures, run_player  # noqa: E402


def main():
    player, bundle, frames = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with tempfile.TemporaryDirectory() as home:
        environment = dict(os.environ, XDG_DATA_HOME=os.path.join(home, "data"), XDG_STATE_HOME=os.path.join(home, "state"))
        status, lines = run_player(player, bundle, frames, environment)
    failures = run_failures(status, lines, frames)
    game = [line for line in lines if line.startswith("Tarnholm: ")]
    if len(game) != 1 or not game[0].startswith("Tarnholm: started in state 0, saves in "):
        failures.append("the controller's lines %s" % game)
    thrown = [line for line in lines if "Exception" in line]
    if thrown:
        failures.append("logged: %s" % thrown[:3])
    for failure in failures:
        print("failed: " + failure)
    if failures:
        print("\n".join(lines[-40:]))
        return 1
    print("game start checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
