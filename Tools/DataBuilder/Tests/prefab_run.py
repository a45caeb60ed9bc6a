#!/usr/bin/env python3
"""Runs vorel-player headless over the two-file prefab bundle and checks that the prefabs of the
second file load with their scripts.

usage: prefab_run.py <vorel-player> <prefab bundle>
The run ("-batchmode -virtual-clock -frames 5") must end with status 0; the holder must log that
each of its two prefabs carries its PrefabProbe, each instantiated copy's behaviour its Awake with
the label it was stored with ("prefab Awake first", "prefab Awake second"), once each; no line may
report a missing script.
Prints "prefab run checked" when all of that holds.
"""
import os
import subprocess
import sys
import tempfile

from frame_dump import logged_text

EXPECTED = ["holder: First prefab carries its PrefabProbe", "holder: Second prefab carries its PrefabProbe",
            "prefab Awake first", "prefab Awake second"]


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    player, bundle = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as work:
        result = subprocess.run([player, "-batchmode", "-virtual-clock", "-bundlePath", bundle, "-frames", "5",
                                 "-defaults", os.path.join(work, "defaults")],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, errors="replace")
    lines = result.stdout.splitlines()
    texts = [logged_text(line) for line in lines]
    failures = []
    if result.returncode != 0:
        failures.append("exit status %d" % result.returncode)
    for text in EXPECTED:
        if texts.count(text) != 1:
            failures.append("%d lines \"%s\", expected 1" % (texts.count(text), text))
    missing = [t for t in texts if "script on this Behaviour is missing" in t]
    if missing:
        failures.append("%d missing-script lines" % len(missing))
    for failure in failures:
        print("failed: " + failure)
    if failures:
        print("\n".join(lines[-30:]))
        return 1
    print("prefab run checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
