#!/usr/bin/env python3
"""Runs vorel-player headless over the audio test bundle twice, writing the mix to a WAV file.

usage: audio_run.py <vorel-player> <bundle folder>
Each run is "-batchmode -virtual-clock -frames 120" with VOREL_AUDIO_OUTPUT_FILE set and must end
with status 0. The 440 Hz tone of the source 2 units from the listener must sit at -6.02 +/- 0.1 dB
against a full-scale sine on both sides, and the two files must be identical.
Prints "audio run checked" when all of that holds.
"""
import math
import os
import struct
import sys
import tempfile

from play import exact_arguments, finish, play


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a WAV file")
    at, channels, bits, rate, samples = 12, 0, 0, 0, None
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if tag == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            samples = struct.unpack("<%dh" % (len(body) // 2), body[:len(body) // 2 * 2])
        at += 8 + size + (size & 1)
    if bits != 16 or samples is None:
        raise ValueError("expected 16-bit PCM")
    return rate, [samples[c::channels] for c in range(channels)]


def level_db(side, begin, end):
    rms = math.sqrt(sum((s / 32768.0) ** 2 for s in side[begin:end]) / (end - begin))
    return 20 * math.log10(rms / math.sqrt(0.5)) if rms > 0 else -999.0


def crossings_hz(side, begin, end, rate):
    rising = sum(1 for i in range(begin + 1, end) if side[i - 1] < 0 <= side[i])
    return rising * rate / (end - begin)


def run(player, bundle, output, work, frames=120):
    """A headless run that writes its mix to the output WAV file; answers its status and lines."""
    ran = play(player, bundle, frames, work, environment={"VOREL_AUDIO_OUTPUT_FILE": output})
    return ran.status, ran.lines


def main():
    player, bundle = exact_arguments(2, __doc__)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        outputs = []
        for index in range(2):
            output = os.path.join(work, "mix%d.wav" % index)
            status, lines = run(player, bundle, output, work)
            if status != 0 or not os.path.exists(output):
                failures.append("run %d: exit status %d, output %s" % (index, status, os.path.exists(output)))
                print("\n".join(lines[-30:]))
                continue
            outputs.append(output)
        if len(outputs) == 2:
            rate, sides = read_wav(outputs[0])
            frames = len(sides[0])
            begin, end = frames // 4, frames - 4096
            print("rate %d, %d frames" % (rate, frames))
            if end - begin < rate // 2:
                failures.append("only %d frames written" % frames)
            else:
                for name, side in zip(("left", "right"), sides):
                    db = level_db(side, begin, end)
                    hz = crossings_hz(side, begin, end, rate)
                    print("%s: %.3f dB, %.1f Hz" % (name, db, hz))
                    if abs(db + 6.02) > 0.1:
                        failures.append("%s level %.3f dB, expected -6.02 +/- 0.1" % (name, db))
                    if abs(hz - 440) > 2:
                        failures.append("%s frequency %.1f Hz, expected 440" % (name, hz))
            with open(outputs[0], "rb") as a, open(outputs[1], "rb") as b:
                if a.read() != b.read():
                    failures.append("the two runs wrote different files")
    return finish(failures, None, "audio run checked")


if __name__ == "__main__":
    sys.exit(main())
