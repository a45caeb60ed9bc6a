#!/usr/bin/env python3
"""Runs vorel-player headless over a navigation test bundle and checks that nothing goes wrong.

usage: navigation_run.py <vorel-player> <room or walk bundle> [<device profile>]
The run is "-batchmode -virtual-clock -bundlePath <bundle> -frames 10" (with "-device <profile>"
when given: the ES 2.0 level through a profile that refuses ES 3.0) and must end with status 0,
with no error line of navigation in its log (the asset's "Creating NavMesh failed", the layer
table's "Index out of bounds" and cost warning, a component that fails to load, an agent that
finds no place on the mesh or is called without one, an exception): the
scene's nav-mesh settings build the asset's run-time mesh, hand it to the navigation manager, and
the player loop runs the navigation frame every frame. The layer table is loaded from the file, not
created from code (126 is not among the managers made from code).
Prints "navigation run checked" when all of that holds.
"""
import os
import subprocess
import sys
import tempfile

ERROR_MARKERS = ("Creating NavMesh failed", "Index out of bounds", "Navigation layer", "Failed to load component",
                 "Exception", "creating from code 126", "Failed to create agent",
                 "can only be called on an active agent")


def logged_text(line):
    """The logged text of a player line: after the process prefix, before the source suffix."""
    if "] " in line:
        line = line.split("] ", 1)[1]
    return line.split(" (Filename:", 1)[0].strip()


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    player, bundle = sys.argv[1:3]
    profile = sys.argv[3] if len(sys.argv) == 4 else None
    failures = []
    with tempfile.TemporaryDirectory() as work:
        command = [player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-frames", "10",
                   "-defaults", os.path.join(work, "defaults")]
        if profile:
            command += ["-device", profile]
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, errors="replace")
        lines = result.stdout.splitlines()
    if result.returncode != 0:
        failures.append("exit status %d" % result.returncode)
    for text in (logged_text(line) for line in lines):
        if any(marker in text for marker in ERROR_MARKERS):
            failures.append("logged: %s" % text)
    if failures:
        print("\n".join(lines[-30:]))
    for failure in failures:
        print("failed: " + failure)
    if failures:
        return 1
    print("navigation run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
