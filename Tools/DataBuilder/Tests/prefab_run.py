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
import sys
import tempfile

from play import exact_arguments, finish, play

EXPECTED = ["holder: First prefab carries its PrefabProbe", "holder: Second prefab carries its PrefabProbe",
            "prefab Awake first", "prefab Awake second"]


def main():
    player, bundle = exact_arguments(2, __doc__)
    with tempfile.TemporaryDirectory() as work:
        run = play(player, bundle, 5, work)
    texts, failures = run.texts, run.failures
    for text in EXPECTED:
        if texts.count(text) != 1:
            failures.append("%d lines \"%s\", expected 1" % (texts.count(text), text))
    missing = run.holding(("script on this Behaviour is missing",))
    if missing:
        failures.append("%d missing-script lines" % len(missing))
    return finish(failures, run.lines, "prefab run checked")


if __name__ == "__main__":
    sys.exit(main())
