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
import subprocess
import sys
import tempfile

# A script log line, after the console's time and process prefix when it has one.
SOCIAL_LINE = re.compile(r"^(?:\S+ \S+ [^ ]+\[\d+:\d+\] )?(social .*?)(?: \(Filename:.*)?$")

EXPECTED = {
    "player.json": ["social authenticated True", "social friends True Bob,Cy", "social scores 8589934591", "social done"],
    "unauthenticated.json": ["social authenticated False", "social friends False ", "social scores ", "social done"],
}


def run(player, bundle, profile, work):
    command = [player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-frames", "400", "-gamekit", profile,
               "-defaults", os.path.join(work, "defaults")]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, errors="replace")
    return result.returncode, result.stdout.splitlines()


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    player, bundle, profiles = sys.argv[1:4]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for name, expected in sorted(EXPECTED.items()):
            status, lines = run(player, bundle, os.path.join(profiles, name), work)
            logged = [m.group(1) for m in (SOCIAL_LINE.match(line) for line in lines) if m]
            print("%s: status %d, logged %s" % (name, status, logged))
            if status != 0:
                failures.append("%s: exit status %d" % (name, status))
            if logged != expected:
                failures.append("%s: logged %s, expected %s" % (name, logged, expected))
                print("\n".join(lines[-30:]))
    for failure in failures:
        print("failed: " + failure)
    if failures:
        return 1
    print("social run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
