"""Synthesizes the game's sound effects as 16-bit mono WAV files (the content builder stores them as
Ogg Vorbis clips). Usage: make_sounds.py <output folder>. The signals are seeded, so every build
writes the same files."""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def write_wav(path, samples):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


def noise_burst(seconds, seed, cutoff, decay, gain):
    """White noise through a one-pole low-pass filter under an exponential decay."""
    rng = random.Random(seed)
    alpha = 1.0 - math.exp(-2.0 * math.pi * cutoff / RATE)
    level = 0.0
    out = []
    for i in range(int(seconds * RATE)):
        level += alpha * (rng.uniform(-1.0, 1.0) - level)
        out.append(gain * level * math.exp(-i / (decay * RATE)))
    return out


def explosion():
    """A low rumble of filtered noise over a falling 70 Hz thump."""
    rumble = noise_burst(0.9, 11, 900.0, 0.25, 2.2)
    return [r + 0.6 * math.sin(2.0 * math.pi * (70.0 - 30.0 * i / RATE) * i / RATE) * math.exp(-i / (0.2 * RATE))
            for i, r in enumerate(rumble)]


def dig(seed, cutoff):
    """A short crunch: bright noise with a fast attack and decay."""
    burst = noise_burst(0.18, seed, cutoff, 0.05, 2.5)
    return [s * min(1.0, i / (0.004 * RATE)) for i, s in enumerate(burst)]


def use():
    """A soft click: a tone gliding from 880 to 660 Hz, fading out in a tenth of a second."""
    n = int(0.12 * RATE)
    phase = 0.0
    out = []
    for i in range(n):
        phase += 2.0 * math.pi * (880.0 - 220.0 * i / n) / RATE
        out.append(0.5 * math.sin(phase) * math.exp(-i / (0.03 * RATE)) * min(1.0, i / (0.002 * RATE)))
    return out


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write_wav(os.path.join(folder, "explosion.wav"), explosion())
    write_wav(os.path.join(folder, "dig0.wav"), dig(21, 3500.0))
    write_wav(os.path.join(folder, "dig1.wav"), dig(22, 2200.0))
    write_wav(os.path.join(folder, "use.wav"), use())


if __name__ == "__main__":
    main()
