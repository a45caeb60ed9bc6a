#!/usr/bin/env python3
"""Runs vorel-player headless over the one-shot test bundle, writing the mix to a WAV file.

usage: audio_oneshot_run.py <vorel-player> <bundle folder>
The run is "-batchmode -virtual-clock" with VOREL_AUDIO_OUTPUT_FILE set; the scene's script quits
after 2 s of game time and the run must end with status 0 within 600 frames. The script's 1 s tone
(a 440 Hz sine of amplitude 0.5 made by a clip's reader and played at the listener by
PlayClipAtPoint) must have an RMS within 1 % of 0.5 / sqrt(2) and its strongest frequency within
1 Hz of 440 on both sides and be followed by silence, and the log must show the one-shot game
object playing and then destroyed.
Prints "one-shot run checked" when all of that holds.
"""
import math
import os
import sys
import tempfile

from audio_run import crossings_hz, read_wav, run
from play import exact_arguments, finish

EXPECTED_RMS = 0.5 / math.sqrt(2)


def rms(side, begin, end):
    return math.sqrt(sum((s / 32768.0) ** 2 for s in side[begin:end]) / (end - begin))


def power(side, begin, end, hz, rate):
    k = 2 * math.cos(2 * math.pi * hz / rate)
    s1 = s2 = 0.0
    for s in side[begin:end]:
        s1, s2 = s + k * s1 - s2, s1
    return s1 * s1 + s2 * s2 - k * s1 * s2


# The strongest frequency near the rising-crossing estimate, in 0.1 Hz steps (Goertzel's recurrence).
def strongest_hz(side, begin, end, rate):
    coarse = crossings_hz(side, begin, end, rate)
    steps = [coarse + 0.1 * i for i in range(-50, 51)]
    return max(steps, key=lambda hz: power(side, begin, end, hz, rate))


def main():
    player, bundle = exact_arguments(2, __doc__)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        output = os.path.join(work, "mix.wav")
        status, lines = run(player, bundle, output, work, frames=600)
        if status != 0 or not os.path.exists(output):
            failures.append("exit status %d, output %s" % (status, os.path.exists(output)))
        else:
            rate, sides = read_wav(output)
            loud = [i for i, s in enumerate(sides[0]) if abs(s) > 328]
            if not loud:
                failures.append("no tone written")
            else:
                onset, end = loud[0], loud[-1]
                print("rate %d, tone from frame %d to %d" % (rate, onset, end))
                # The file writer mixes each frame's own time: the tone plays until the game object
                # is destroyed (1 s of game time), then silence follows to the end of the run.
                if end - onset < rate // 2 or end - onset > rate:
                    failures.append("the tone lasts %d frames, expected %d to %d" % (end - onset, rate // 2, rate))
                if len(sides[0]) - end < 4096:
                    failures.append("no silence after the tone")
                begin, stop = onset + 1024, min(end, onset + rate) - 1024
                for name, side in zip(("left", "right"), sides):
                    level = rms(side, begin, stop)
                    hz = strongest_hz(side, begin, stop, rate)
                    print("%s: RMS %.5f, %.2f Hz" % (name, level, hz))
                    if abs(level - EXPECTED_RMS) > 0.01 * EXPECTED_RMS:
                        failures.append("%s RMS %.5f, expected %.5f +/- 1 %%" % (name, level, EXPECTED_RMS))
                    if abs(hz - 440) > 1:
                        failures.append("%s frequency %.2f Hz, expected 440 +/- 1" % (name, hz))
        if not any("one shot playing True" in line for line in lines):
            failures.append("the one-shot did not play")
        if not any("one shot destroyed at" in line for line in lines):
            failures.append("the one-shot game object was not destroyed")
        for line in lines:
            if "one shot" in line:
                print(line)
    return finish(failures, lines, "one-shot run checked")


if __name__ == "__main__":
    sys.exit(main())
