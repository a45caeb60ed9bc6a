#!/usr/bin/env python3
"""The in-play frame of the game run against a plain GL ES program drawing the same vertex buffers,
and the run's longest frames, at OpenGL ES 3.0 and 2.0 in one session.

usage: frame_row.py [<build folder>] [--runs N]
Plays newgame.input over build/GameRun as the game run's run 1 does (854 x 480, virtual clock),
each run in a fresh home (no shader caches), N times per level (default 1):
- a run with VOREL_FRAME_TIMES_FILE only: its 90th-percentile frame and its longest frames as
  multiples of it, over the whole run and from frame 300 on;
- a run that also sets VOREL_REFERENCE_FRAME_FILE: the player draws each frame's world again with
  one textured, fogged program, front to back, into a target of its own. The row is the mean of
  frames 300-680 (each less the time the replay added to it) over the mean of their replays.
Prints the figures; checks nothing (a measuring tool, not a test).
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
LEVELS = [("es3", None), ("es2", os.path.join(SOURCE, "Tools", "DataBuilder", "Tests", "Profiles", "refuse-gles3.profile"))]
FIRST, LAST = 300, 680  # the in-play frames of run 1


def play(build, profile, home, reference):
    times = os.path.join(home, "frames.txt")
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(home, "data"), XDG_STATE_HOME=os.path.join(home, "state"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"), TZ="UTC",
               LIBGL_ALWAYS_SOFTWARE="1", VOREL_FRAME_TIMES_FILE=times,
               VOREL_AUDIO_OUTPUT_FILE=os.path.join(home, "sound.wav"))
    if reference:
        env["VOREL_REFERENCE_FRAME_FILE"] = reference
    args = [os.path.join(build, "bin", "vorel-player"), "-batchmode", "-virtual-clock", "-bundlePath",
            os.path.join(build, "GameRun"), "-screen", "854x480@1", "-frames", "700", "-input",
            os.path.join(HERE, "newgame.input")]
    if profile:
        args += ["-device", profile]
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    if done.returncode != 0:
        sys.exit("the player ended with status %d:\n%s" % (done.returncode, done.stdout.decode()[-3000:]))
    with open(times) as f:
        return [int(line) for line in f if line.strip()]


def hitches(times):
    ordered = sorted(times)
    p90 = ordered[int(0.9 * (len(ordered) - 1))]
    worst = sorted(range(len(times)), key=lambda i: -times[i])[:6]
    in_play = max(range(FIRST - 1, len(times)), key=lambda i: times[i])
    return "p90 %.2f ms; longest %s; from frame %d on %d: %.0f ms (x%.1f)" % (
        p90 / 1e6, ", ".join("%d: %.0f ms (x%.1f)" % (i + 1, times[i] / 1e6, times[i] / p90) for i in worst),
        FIRST, in_play + 1, times[in_play] / 1e6, times[in_play] / p90)


def row(times, reference):
    replays = {}
    with open(reference) as f:
        for line in f:
            if not line.startswith("#"):
                frame, ns, overhead, drawn, skipped = (int(v) for v in line.split())
                replays[frame] = (ns, overhead, drawn, skipped)
    frames = [f for f in range(FIRST, LAST + 1) if f in replays and f <= len(times)]
    game = sum(times[f - 1] - replays[f][1] for f in frames) / len(frames)
    plain = sum(replays[f][0] for f in frames) / len(frames)
    drawn = sum(replays[f][2] for f in frames) / len(frames)
    skipped = sum(replays[f][3] for f in frames) / len(frames)
    return "frame %.2f ms against the plain program %.2f ms: x%.2f (%.1f draws replayed, %.1f skipped)" % (
        game / 1e6, plain / 1e6, game / plain, drawn, skipped)


def main():
    args = sys.argv[1:]
    runs = 1
    if "--runs" in args:
        i = args.index("--runs")
        runs = int(args[i + 1])
        del args[i:i + 2]
    build = os.path.abspath(args[0] if args else os.path.join(SOURCE, "build"))
    for level, profile in LEVELS:
        for n in range(runs):
            home = tempfile.mkdtemp(prefix="frame-row-")
            try:
                print("%s: %s" % (level, hitches(play(build, profile, os.path.join(home, "plain"), None))))
                reference = os.path.join(home, "reference.txt")
                times = play(build, profile, os.path.join(home, "reference"), reference)
                print("%s: %s" % (level, row(times, reference)))
            finally:
                shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
