#!/usr/bin/env python3
"""Runs vorel-player headless over the social test bundle with two GameCenter profiles.

usage: social_run.py <vorel-player> <bundle folder> <profile folder>
Each run is "-batchmode -virtual-clock -frames 400 -gamekit <profile>" and must end with status 0:
- player.json (a player who authenticates, two friends, a board "b"): the log shows, in this
  order, the authentication answer True, the friends answer True with "Bob,Cy", the scores of "b"
  and "social done";
- unauthenticated.json (a player who does not authenticate): the failure answers in the same
  order: False, False with no friends, no scores, "social done".
Prints "social run checked" when all of that holds.
"""
import os
import re
import sys
import tempfile

from play import exact_arguments, finish, play

# A script log line, after the console's time and process prefix when it has one.
SOCIAL_LINE = re.compile(r"^(?:\S+ \S+ [^ ]+\[\d+:\d+\] )?(social .*?)(?: \(Filename:.*)?$")

EXPECTED = {
    "player.json": ["social authenticated True", "social friends True Bob,Cy", "social scores 8589934591", "social done"],
    "unauthenticated.json": ["social authenticated False", "social friends False ", "social scores ", "social done"],
}


def main():
    player, bundle, profiles = exact_arguments(3, __doc__)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for name, expected in sorted(EXPECTED.items()):
            run = play(player, bundle, 400, work, label=name, options=["-gamekit", os.path.join(profiles, name)])
            failures += run.failures
            logged = [m.group(1) for m in (SOCIAL_LINE.match(line) for line in run.lines) if m]
            print("%s: status %d, logged %s" % (name, run.status, logged))
            if logged != expected:
                failures.append("%s: logged %s, expected %s" % (name, logged, expected))
                print("\n".join(run.lines[-30:]))
    return finish(failures, None, "social run checked")


if __name__ == "__main__":
    sys.exit(main())
