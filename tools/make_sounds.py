#!/usr/bin/env python3
"""Writes the game's sound clips into content/sounds/ as mono 44.1 kHz Ogg Vorbis, and their lengths into
content/assets.json.

Everything is synthesised here from fixed seeds (Python's standard library only); sox, a Debian package,
turns the samples into Ogg. Each music track is a loop of at least a minute built from bars rendered once
and laid end to end; a note that rings past the end of the loop is mixed back in at its start, so the
loop joins without a seam. Run: python3 tools/make_sounds.py
"""
import array
import json
import math
import os
import random
import subprocess
import tempfile
import wave

RATE = 44100
HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.join(HERE, "..", "content")
OUT = os.path.join(CONTENT, "sounds")
TWO_PI = 2 * math.pi


def note(semitones_from_a4):
    return 440.0 * 2.0 ** (semitones_from_a4 / 12.0)


def buffer(seconds):
    return array.array("d", bytes(8 * int(seconds * RATE)))


def mix(track, clip, at_seconds, gain=1.0, wrap=False):
    start = int(at_seconds * RATE)
    n = len(track)
    for i, v in enumerate(clip):
        j = start + i
        if j >= n:
            if not wrap:
                break
            j %= n
        track[j] += v * gain


def tone(freq, seconds, shape="sine", attack=0.005, decay=6.0, release=0.02):
    """A note with an exponential decay and a short release, so it always ends at zero."""
    n = int(seconds * RATE)
    out = array.array("d", bytes(8 * n))
    step = freq / RATE
    phase = 0.0
    rel = max(1, int(release * RATE))
    for i in range(n):
        t = i / RATE
        if shape == "sine":
            v = math.sin(TWO_PI * phase)
        elif shape == "triangle":
            v = 4 * abs(phase - 0.5) - 1
        elif shape == "saw":
            v = 2 * phase - 1
        else:  # soft square: the first odd harmonics
            v = math.sin(TWO_PI * phase) + math.sin(3 * TWO_PI * phase) / 3 + math.sin(5 * TWO_PI * phase) / 5
        env = min(1.0, t / attack) * math.exp(-decay * t) * min(1.0, (n - i) / rel)
        out[i] = v * env
        phase = (phase + step) % 1.0
    return out


def sweep(f0, f1, seconds, shape="sine", decay=4.0, attack=0.003):
    """A tone gliding from f0 to f1 (exponentially)."""
    n = int(seconds * RATE)
    out = array.array("d", bytes(8 * n))
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = f0 * (f1 / f0) ** (i / n)
        phase = (phase + f / RATE) % 1.0
        v = math.sin(TWO_PI * phase) if shape == "sine" else 2 * phase - 1
        out[i] = v * min(1.0, t / attack) * math.exp(-decay * t) * min(1.0, (n - i) / 200)
    return out


def noise(seconds, seed, cutoff_start=0.3, cutoff_end=None, decay=10.0, attack=0.002, highpass=False):
    """Noise through a one-pole filter whose cutoff (0..1 of the step) glides; low-pass, or high-pass."""
    rng = random.Random(seed)
    n = int(seconds * RATE)
    out = array.array("d", bytes(8 * n))
    cutoff_end = cutoff_start if cutoff_end is None else cutoff_end
    low = 0.0
    for i in range(n):
        t = i / RATE
        k = cutoff_start + (cutoff_end - cutoff_start) * i / n
        x = rng.uniform(-1, 1)
        low += (x - low) * k
        v = x - low if highpass else low
        out[i] = v * min(1.0, t / attack) * math.exp(-decay * t) * min(1.0, (n - i) / 200)
    return out


def add(*clips):
    n = max(len(c) for c in clips)
    out = array.array("d", bytes(8 * n))
    for c in clips:
        for i, v in enumerate(c):
            out[i] += v
    return out


def scaled(clip, gain):
    return array.array("d", (v * gain for v in clip))


# --- effects ------------------------------------------------------------------------------------------

def punch():
    return add(scaled(sweep(180, 60, 0.22, decay=18), 1.0), scaled(noise(0.12, 1, 0.5, 0.1, decay=30), 0.6))


def kick():
    return add(scaled(sweep(140, 45, 0.3, decay=12), 1.0), scaled(noise(0.18, 2, 0.6, 0.08, decay=20), 0.7))


def hit():
    return add(scaled(noise(0.2, 3, 0.9, 0.2, decay=25), 1.0), scaled(sweep(300, 90, 0.15, decay=25), 0.6))


def web_throw():
    # "Thwip": a bright noise that closes fast, over a rising whistle.
    return add(scaled(noise(0.3, 4, 0.8, 0.05, decay=9), 0.8), scaled(sweep(600, 1800, 0.25, decay=10), 0.3))


def web_hit():
    return add(scaled(noise(0.3, 5, 0.15, 0.03, decay=12), 1.0), scaled(sweep(220, 110, 0.2, decay=15), 0.4))


def beam():
    # A buzzing saw with a wobble, steady for most of a second.
    n = int(0.9 * RATE)
    out = array.array("d", bytes(8 * n))
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = 220 + 18 * math.sin(TWO_PI * 7 * t)
        phase = (phase + f / RATE) % 1.0
        v = (2 * phase - 1) * 0.6 + math.sin(TWO_PI * 2 * phase) * 0.4
        out[i] = v * min(1.0, t / 0.02) * min(1.0, (n - i) / (0.15 * RATE))
    return out


def flight_start():
    # Wind rising as the hero leaves the ground.
    n = int(1.0 * RATE)
    rng = random.Random(6)
    out = array.array("d", bytes(8 * n))
    low = 0.0
    for i in range(n):
        t = i / RATE
        k = 0.02 + 0.25 * t
        low += (rng.uniform(-1, 1) - low) * k
        out[i] = low * math.sin(math.pi * t / 1.0) ** 0.7
    return add(scaled(out, 2.5), scaled(sweep(150, 600, 1.0, decay=1.5), 0.25))


def super_speed():
    return add(scaled(sweep(300, 2400, 0.7, "saw", decay=3), 0.35), scaled(noise(0.7, 7, 0.05, 0.6, decay=3), 0.7))


def ui_click():
    return tone(1800, 0.05, "sine", 0.001, 60.0, 0.005)


def footstep():
    return add(scaled(noise(0.12, 8, 0.12, 0.05, decay=40), 1.0), scaled(sweep(110, 70, 0.08, decay=40), 0.5))


def enemy_death():
    groan = sweep(240, 70, 0.7, "saw", decay=3)
    return add(scaled(groan, 0.35), scaled(noise(0.25, 9, 0.2, 0.05, decay=14), 0.6))


def countdown():
    clip = buffer(1.0)
    mix(clip, tone(880, 0.15, "sine", 0.002, 20.0), 0.0)
    mix(clip, tone(1760, 0.05, "sine", 0.001, 40.0), 0.0, 0.3)
    return clip


def level_complete():
    clip = buffer(2.5)
    for i, semis in enumerate((3, 7, 10, 15)):
        mix(clip, tone(note(semis), 1.2, "triangle", 0.01, 3.0), i * 0.15, 0.5)
    return clip


def level_failed():
    clip = buffer(2.5)
    for i, semis in enumerate((3, -2, -6, -9)):
        mix(clip, tone(note(semis), 0.9, "square", 0.01, 3.5), i * 0.35, 0.35)
    return clip


def explosion():
    return add(scaled(noise(1.2, 10, 0.08, 0.02, decay=3.5, attack=0.004), 3.0), scaled(sweep(90, 35, 0.8, decay=4), 0.8))


def gunshot():
    # A sharp crack (bright noise, gone in a few hundredths) over a short low thump and a dull tail.
    crack = scaled(noise(0.08, 11, 0.95, 0.5, decay=60, attack=0.0005, highpass=True), 1.2)
    body = scaled(noise(0.35, 12, 0.25, 0.04, decay=14, attack=0.001), 1.6)
    thump = scaled(sweep(160, 55, 0.12, decay=30, attack=0.001), 0.7)
    return add(crack, body, thump)


def rocket_launch():
    # A whoosh that opens and fades, over a low pop as the rocket leaves the tube.
    whoosh = scaled(noise(0.7, 13, 0.05, 0.35, decay=4, attack=0.03), 1.4)
    pop = scaled(sweep(120, 50, 0.15, decay=25, attack=0.001), 0.8)
    return add(whoosh, pop)


# --- music --------------------------------------------------------------------------------------------

_drum_cache = {}


def drum(kind):
    if kind not in _drum_cache:
        if kind == "kick":
            _drum_cache[kind] = scaled(sweep(120, 45, 0.25, decay=14), 1.0)
        elif kind == "snare":
            _drum_cache[kind] = add(scaled(noise(0.18, 11, 0.7, 0.4, decay=20), 0.7), scaled(tone(190, 0.1, decay=30), 0.3))
        else:
            _drum_cache[kind] = scaled(noise(0.05, 12, 0.5, highpass=True, decay=60), 0.4)
    return _drum_cache[kind]


def song(bpm, bars, progression, bass_shape, lead_pattern, drums, pad_gain, seed):
    """Bars of four beats over a chord progression; every distinct bar is rendered once and reused."""
    beat = 60.0 / bpm
    bar_len = 4 * beat
    total = bars * bar_len
    track = buffer(total)
    rng = random.Random(seed)
    cache = {}
    for b in range(bars):
        chord = progression[b % len(progression)]
        section = (b // len(progression)) % 4  # the arrangement thickens and thins every few bars
        key = (tuple(chord), section)
        if key not in cache:
            bar = buffer(bar_len + 1.5)  # room for notes that ring over the bar line
            mix(bar, tone(note(chord[0] - 24), bar_len * 0.95, bass_shape, 0.01, 1.2, 0.05), 0.0, 0.5)
            for v in chord:
                mix(bar, tone(note(v), bar_len, "triangle", 0.3, 0.6, 0.3), 0.0, pad_gain)
            if section != 0:
                for step, idx in enumerate(lead_pattern):
                    if idx is None:
                        continue
                    pitch = chord[idx % len(chord)] + 12 * (1 + idx // len(chord))
                    mix(bar, tone(note(pitch), beat * 0.5, "sine", 0.004, 9.0), step * beat / 2, 0.22)
            if section in (1, 2, 3) and drums:
                for step in range(8):
                    t = step * beat / 2
                    if step in drums.get("kick", ()):
                        mix(bar, drum("kick"), t, 0.9)
                    if step in drums.get("snare", ()):
                        mix(bar, drum("snare"), t, 0.6)
                    if section >= 2 and step in drums.get("hat", ()):
                        mix(bar, drum("hat"), t, 0.5)
            cache[key] = bar
        mix(track, cache[key], b * bar_len, 1.0, wrap=True)
    return track


def menu_music():
    # 90 bpm, calm: Am F C G, 24 bars = 64 s.
    prog = [(0, 3, 7), (-4, 0, 3), (3, 7, 10), (-2, 2, 5)]
    return song(90, 24, prog, "triangle", [0, None, 1, 2, None, 1, 3, None], {"kick": (0, 4), "hat": (2, 6)}, 0.08, 21)


def level_music():
    # 128 bpm, driving: Em C G D, 36 bars = 67.5 s.
    prog = [(-5, -2, 2), (-9, -5, -2), (-2, 2, 5), (-7, -3, 0)]
    return song(128, 36, prog, "square", [0, 1, 2, 1, 3, 2, 1, 2],
                {"kick": (0, 3, 4), "snare": (2, 6), "hat": (0, 1, 2, 3, 4, 5, 6, 7)}, 0.06, 22)


def result_music():
    # 100 bpm, bright: C G Am F, 28 bars = 67.2 s.
    prog = [(3, 7, 10), (-2, 2, 5), (0, 3, 7), (-4, 0, 3)]
    return song(100, 28, prog, "triangle", [2, 1, 0, 1, 2, 3, None, 2], {"kick": (0, 4), "snare": (4,), "hat": (2, 6)}, 0.07, 23)


CLIPS = [
    ("punch", punch), ("kick", kick), ("hit", hit), ("web_throw", web_throw), ("web_hit", web_hit),
    ("beam", beam), ("flight_start", flight_start), ("super_speed", super_speed), ("click", ui_click),
    ("footstep", footstep), ("enemy_death", enemy_death), ("countdown", countdown),
    ("level_complete", level_complete), ("level_failed", level_failed), ("explosion", explosion),
    ("gunshot", gunshot), ("rocket_launch", rocket_launch),
    ("music_menu", menu_music), ("music_level", level_music), ("music_result", result_music),
]


def write(name, samples, peak_level=0.8):
    peak = max(1e-9, max(abs(v) for v in samples))
    scale = peak_level * 32767 / peak
    pcm = array.array("h", (int(round(v * scale)) for v in samples))
    path = os.path.join(OUT, name + ".ogg")
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, name + ".wav")
        with wave.open(wav, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(pcm.tobytes())
        quality = "0" if name.startswith("music") else "3"
        subprocess.run(["sox", wav, "-C", quality, path], check=True)
    length = round(len(samples) / RATE, 3)
    print(f"{os.path.relpath(path)}: {length:.2f} s, {os.path.getsize(path) // 1024} KiB")
    return length


def main():
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        if old.endswith(".wav"):
            os.remove(os.path.join(OUT, old))
    lengths = {name: write(name, make()) for name, make in CLIPS}
    assets_path = os.path.join(CONTENT, "assets.json")
    assets = json.load(open(assets_path))
    assets["clips"] = {name: {"file": f"sounds/{name}.ogg", "length": lengths[name]} for name, _ in CLIPS}
    # Scenes that only want "the music" get the level's.
    assets["clips"]["music"] = dict(assets["clips"]["music_level"])
    with open(assets_path, "w") as f:
        json.dump(assets, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
