#!/usr/bin/env python3
"""Runs vorel-player headless over a bundle the player must refuse.

usage: player_refused.py <vorel-player> <bundle folder> <expected line>
Passes ("player refused as expected") when the player exits with status 1, a line of its output
ends with the expected text and the application never reached its termination.
"""
import os
import subprocess
import sys
import tempfile


def main():
    player, bundle, expected = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as work:
        result = subprocess.run([player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-frames", "10",
                                 "-defaults", os.path.join(work, "defaults")],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    lines = result.stdout.splitlines()
    failures = []
    if result.returncode != 1:
        failures.append("exit status %d" % result.returncode)
    # Through a pipe the engine's log goes to standard error with the platform's log prefix.
    if not any(line.endswith(expected) for line in lines):
        failures.append("no line '%s'" % expected)
    if "-> applicationWillTerminate()" in lines:
        failures.append("the application terminated normally")
    for failure in failures:
        print("failed: " + failure)
    if failures:
        print("\n".join(lines[-30:]))
        return 1
    print("player refused as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
