#!/usr/bin/env python3
"""Runs vorel-player headless over a navigation test bundle and checks that nothing goes wrong.

usage: navigation_run.py <vorel-player> <room or walk bundle> [<golden png>] [<device profile>] [--write-golden]
The room run is "-batchmode -virtual-clock -bundlePath <bundle> -frames 10" (with "-device <profile>"
when given: the ES 2.0 level through a profile that refuses ES 3.0) and must end with status 0,
with no error line of navigation in its log (the asset's "Creating NavMesh failed", the layer
table's "Index out of bounds" and cost warning, a component that fails to load, an agent that
finds no place on the mesh or is called without one, an exception): the
scene's nav-mesh settings build the asset's run-time mesh, hand it to the navigation manager, and
the player loop runs the navigation frame every frame. The layer table is loaded from the file, not
created from code (126 is not among the managers made from code).

With a golden picture (the walk bundle) the run is "-screen 320x240 -frames 400 -dump-frame 400
<file>" and the walk probe's log must also hold: one corner list from the agent's start to the
target (at least three corners: around the pillar and over the link), "crossing Gap link" (the
link's owner read from the agent's current link record) exactly once, "arrived" exactly once and
after the crossing, and the remaining distances it logs each second falling to at most the
stopping distance. On 99% of the pixels no channel of frame 400 may differ from the golden by more
than 4, and the player must have started the level's device (kind 11 for ES 3.0, 8 for ES 2.0);
with --write-golden the picture is written to the golden's path instead (to review before
committing).
Prints "navigation run checked" when all of that holds.
"""
import sys
import tempfile

from play import WRITE_GOLDEN, check_golden, finish, level_device, play, take_flag

ERROR_MARKERS = ("Creating NavMesh failed", "Index out of bounds", "Navigation layer", "Failed to load component",
                 "Exception", "creating from code 126", "Failed to create agent",
                 "can only be called on an active agent", "destination refused")
WALK_FRAMES = 400
TARGET = (12.0, 4.0)
STOPPING_DISTANCE = 0.25
TOLERANCE = 4
SHARE = 0.99


def parse_corners(text):
    """The (x, y, z) triples of a "corners (x, y, z) ..." line."""
    body = text[len("corners"):].replace("(", " ").replace(")", " ").replace(",", " ").split()
    values = [float(v) for v in body]
    return [tuple(values[i:i + 3]) for i in range(0, len(values) - len(values) % 3, 3)]


def check_walk(texts, failures):
    corner_lines = [t for t in texts if t.startswith("corners")]
    if len(corner_lines) != 1:
        failures.append("%d corner lines logged, expected 1" % len(corner_lines))
    else:
        corners = parse_corners(corner_lines[0])
        print("corners: %s" % corners)
        if len(corners) < 3:
            failures.append("only %d corners: the way around the pillar and over the link has more" % len(corners))
        elif abs(corners[-1][0] - TARGET[0]) > 0.01 or abs(corners[-1][2] - TARGET[1]) > 0.01:
            failures.append("the last corner %s is not the target" % (corners[-1],))
    crossings = [i for i, t in enumerate(texts) if t.startswith("crossing ")]
    arrivals = [i for i, t in enumerate(texts) if t == "arrived"]
    print("crossings: %s" % [texts[i] for i in crossings])
    if len(crossings) != 1 or texts[crossings[0]] != "crossing Gap link":
        failures.append("crossings logged: %s, expected one \"crossing Gap link\"" % [texts[i] for i in crossings])
    if len(arrivals) != 1:
        failures.append("\"arrived\" logged %d times, expected once" % len(arrivals))
    elif crossings and arrivals[0] < crossings[0]:
        failures.append("arrived before crossing the link")
    remaining = [float(t.split()[1]) for t in texts if t.startswith("remaining ")]
    print("remaining distances: %s" % remaining)
    if len(remaining) < WALK_FRAMES // 60 - 1:
        failures.append("only %d remaining distances logged" % len(remaining))
    elif remaining[-1] > STOPPING_DISTANCE + 0.01:
        failures.append("the last remaining distance %.2f is beyond the stopping distance" % remaining[-1])


def main():
    arguments = sys.argv[1:]
    write = take_flag(arguments, WRITE_GOLDEN)
    if len(arguments) < 2 or len(arguments) > 4:
        print(__doc__)
        return 2
    player, bundle = arguments[:2]
    rest = arguments[2:]
    golden = rest.pop(0) if rest and rest[0].endswith(".png") else None
    profile = rest[0] if rest else None
    with tempfile.TemporaryDirectory() as work:
        if golden:
            run = play(player, bundle, WALK_FRAMES, work, dumps=[WALK_FRAMES], screen=(320, 240), profile=profile,
                       device=level_device(profile))
        else:
            run = play(player, bundle, 10, work, profile=profile)
        failures = run.failures
        failures += ["logged: %s" % text for text in run.holding(ERROR_MARKERS)]
        if golden:
            check_walk(run.texts, failures)
            if run.picture():
                check_golden(run.picture(), golden, write, failures, TOLERANCE, SHARE)
    return finish(failures, run.lines, "navigation run checked", write)


if __name__ == "__main__":
    sys.exit(main())
