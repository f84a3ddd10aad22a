#!/usr/bin/env python3
"""Writes the game's small stand-in sound clips (mono 16-bit WAV) into content/sounds/.

Every clip is synthesised from a fixed seed, so running it again writes the same bytes. The lengths
printed are the ones content/assets.json lists under "clips".
"""
import math
import os
import random
import struct
import wave

RATE = 11025
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "sounds")


def note(semitones_from_a4):
    return 440.0 * 2.0 ** (semitones_from_a4 / 12.0)


def tone(freq, seconds, shape="sine", attack=0.005, decay=8.0):
    out = []
    for i in range(int(seconds * RATE)):
        t = i / RATE
        phase = (freq * t) % 1.0
        if shape == "sine":
            v = math.sin(2 * math.pi * phase)
        elif shape == "triangle":
            v = 4 * abs(phase - 0.5) - 1
        else:  # soft square: odd harmonics only, kept below the Nyquist limit
            v = sum(math.sin(2 * math.pi * k * freq * t) / k for k in (1, 3, 5, 7) if k * freq < RATE / 2)
        envelope = min(1.0, t / attack) * math.exp(-decay * t)
        out.append(v * envelope)
    return out


def mix_into(track, clip, at_seconds, gain=1.0):
    start = int(at_seconds * RATE)
    for i, v in enumerate(clip):
        if start + i < len(track):
            track[start + i] += v * gain


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def click():
    return tone(1800, 0.06, "sine", 0.001, 60.0)


def countdown():
    track = silence(1.0)
    mix_into(track, tone(880, 0.2, "sine", 0.002, 18.0), 0.0)
    return track


def level_complete():
    track = silence(2.5)
    for i, semis in enumerate((3, 7, 10, 15)):  # C E G C
        mix_into(track, tone(note(semis), 1.2, "triangle", 0.01, 3.0), i * 0.15, 0.5)
    return track


def level_failed():
    track = silence(2.5)
    for i, semis in enumerate((3, -2, -6, -9)):
        mix_into(track, tone(note(semis), 0.9, "square", 0.01, 3.5), i * 0.35, 0.35)
    return track


def explosion():
    rng = random.Random(7)
    out, low = [], 0.0
    n = int(1.2 * RATE)
    for i in range(n):
        t = i / RATE
        low += (rng.uniform(-1, 1) - low) * 0.08  # a one-pole low-pass makes noise a rumble
        out.append(low * 3.0 * math.exp(-3.5 * t) * min(1.0, t / 0.004))
    return out


def music():
    # Four bars at 120 bpm over Am F C G; every note ends before the bar does, so the loop has no seam.
    track = silence(8.0)
    chords = ((0, 3, 7), (-4, 0, 3), (3, 7, 10), (-2, 2, 5))
    for bar, chord in enumerate(chords):
        start = bar * 2.0
        mix_into(track, tone(note(chord[0] - 24), 1.8, "triangle", 0.01, 1.5), start, 0.45)
        for beat in range(8):
            mix_into(track, tone(note(chord[beat % 3] + 12), 0.22, "sine", 0.004, 12.0), start + beat * 0.25, 0.2)
    return track


def write(name, samples):
    peak = max(1e-9, max(abs(v) for v in samples))
    scale = 0.8 * 32767 / peak
    path = os.path.join(OUT, name + ".wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(v * scale))) for v in samples))
    print(f"{os.path.relpath(path)}: {len(samples) / RATE:.2f} s")


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, make in (("click", click), ("countdown", countdown), ("level_complete", level_complete),
                       ("level_failed", level_failed), ("explosion", explosion), ("music", music)):
        write(name, make())


if __name__ == "__main__":
    main()
