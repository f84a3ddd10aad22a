#!/usr/bin/env python3
"""Draws the front end's small pictures into content/pictures/: the promoted apps of the exit dialog
(a racing game and a puzzle game) and the padlock of a locked level. Standard library only (zlib, struct).
Run: python3 tools/make_pictures.py
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "pictures")


def png(path, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(bytes(max(0, min(255, int(c))) for c in pixel(x, y)))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)
    print(f"{os.path.relpath(path)}: {w}x{h}, {len(data)} bytes")


def inside_round_rect(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and x0 <= x <= x1 and y0 <= y <= y1


def racer(x, y):
    s = 128
    if not inside_round_rect(x, y, 0, 0, s - 1, s - 1, 22):
        return (0, 0, 0, 0)
    # Evening sky over a road that runs to the horizon, a red car on it.
    if y < 62:
        t = y / 62
        col = (40 + 200 * t, 60 + 80 * t, 140 - 40 * t)
    else:
        col = (60, 60, 70)
        centre = 64 + (x - 64) * 0.0
        half = 4 + (y - 62) * 0.9
        if abs(x - centre) < half:
            col = (90, 90, 100)
            if abs(x - centre) < 1.5 + (y - 62) * 0.04 and (y // 6) % 2 == 0:
                col = (240, 230, 120)
    if y < 62 and (x - 96) ** 2 + (y - 44) ** 2 < 110:
        col = (255, 210, 120)  # the setting sun
    # The car: body, cabin, wheels.
    if inside_round_rect(x, y, 30, 78, 98, 100, 8):
        col = (220, 30, 40)
    if inside_round_rect(x, y, 44, 64, 84, 82, 8):
        col = (200, 20, 30) if not inside_round_rect(x, y, 49, 68, 79, 80, 4) else (150, 200, 240)
    for wx in (44, 84):
        d = (x - wx) ** 2 + (y - 101) ** 2
        if d < 90:
            col = (25, 25, 25) if d > 20 else (170, 170, 170)
    return (*col, 255)


def puzzle(x, y):
    s = 128
    if not inside_round_rect(x, y, 0, 0, s - 1, s - 1, 22):
        return (0, 0, 0, 0)
    col = (30, 40, 70)
    colours = [(240, 90, 80), (250, 190, 60), (90, 200, 120), (80, 160, 240), (180, 110, 230),
               (250, 130, 180), (70, 210, 210), (230, 230, 90), None]
    gx, gy = (x - 10) // 36, (y - 10) // 36
    if 0 <= gx < 3 and 0 <= gy < 3:
        lx, ly = (x - 10) % 36, (y - 10) % 36
        c = colours[gy * 3 + gx]
        if c and inside_round_rect(lx, ly, 2, 2, 33, 33, 6):
            shade = 1.0 - 0.25 * (ly / 36)
            col = tuple(v * shade for v in c)
    return (*col, 255)


def lock(x, y):
    # A padlock: a grey shackle over a golden body with a keyhole.
    shackle = 30 <= y <= 64 and 17 ** 2 <= (x - 48) ** 2 + (y - 48) ** 2 <= 25 ** 2 and y <= 48
    shackle |= 23 <= abs(x - 48) <= 31 and 48 <= y <= 56 and False
    legs = (abs(x - 27) <= 4 or abs(x - 69) <= 4) and 46 <= y <= 56
    body = inside_round_rect(x, y, 18, 50, 78, 90, 8)
    hole = (x - 48) ** 2 + (y - 64) ** 2 <= 36 or (abs(x - 48) <= 2.5 and 64 <= y <= 78)
    if body and not hole:
        shade = 1.0 - 0.3 * ((y - 50) / 40)
        return (int(245 * shade), int(190 * shade), int(50 * shade), 255)
    if body and hole:
        return (60, 40, 10, 255)
    if shackle or legs:
        return (200, 205, 215, 255)
    return (0, 0, 0, 0)


def main():
    os.makedirs(OUT, exist_ok=True)
    png(os.path.join(OUT, "promo_racer.png"), 128, 128, racer)
    png(os.path.join(OUT, "promo_puzzle.png"), 128, 128, puzzle)
    png(os.path.join(OUT, "lock.png"), 96, 96, lock)


if __name__ == "__main__":
    main()
