# Writes the generated pictures of content/pictures: building facades and container sides for the city
# and harbour (their alpha marks the windows that light up at night), and the heroes' portraits for the
# hero select. Plain Python, no image library. Run: python3 tools/make_city_pictures.py
import math
import os
import random
import struct
import zlib

from scene_builder import CONTENT

OUT = os.path.join(CONTENT, "pictures")


def write_png(name, width, height, pixels):
    """pixels: a flat list of (r, g, b, a) tuples of 0..255, rows top to bottom."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for r, g, b, a in pixels[y * width:(y + 1) * width]:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, name + ".png"), "wb") as f:
        f.write(png)


def clamp(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def facade(name, cells, cell_px, wall, glass, frame, window, lit_share, seed, shutters=False):
    """`cells` x `cells` window bays; each bay is one storey of one window. Wall colours are light so
    the building's own colour tints them."""
    rnd = random.Random(seed)
    size = cells * cell_px
    lit = [[rnd.random() < lit_share for _ in range(cells)] for _ in range(cells)]
    shade = [[rnd.uniform(0.85, 1.1) for _ in range(cells)] for _ in range(cells)]
    x0, y0, x1, y1 = window
    px = []
    for y in range(size):
        cy, fy = divmod(y, cell_px)
        v = fy / cell_px
        for x in range(size):
            cx, fx = divmod(x, cell_px)
            u = fx / cell_px
            # A little grain so large walls are not flat.
            n = (((x * 73856093) ^ (y * 19349663)) % 17) / 17.0 - 0.5
            if x0 <= u <= x1 and y0 <= v <= y1:
                edge = min(u - x0, x1 - u, v - y0, y1 - v)
                if edge < 0.03:
                    c = frame
                    a = 0
                else:
                    # Glass: darker at the top (the sky's reflection falls off), a lit room warm.
                    t = (v - y0) / (y1 - y0)
                    c = mix(glass, tuple(min(255, g * 1.5) for g in glass), t * 0.6)
                    c = tuple(g * shade[cy][cx] for g in c)
                    a = 255 if lit[cy][cx] else 0
                    if shutters and not lit[cy][cx] and (cx + cy) % 3 == 0 and t < 0.55:
                        c = mix(frame, wall, 0.3)
            else:
                c = tuple(g + n * 10 for g in wall)
                # The floor slab between storeys.
                if v > 0.93:
                    c = tuple(g * 0.82 for g in c)
                a = 0
            px.append((clamp(c[0]), clamp(c[1]), clamp(c[2]), a))
    write_png(name, size, size, px)


def container(name):
    size = 128
    px = []
    for y in range(size):
        for x in range(size):
            # Corrugated steel: vertical ribs, a frame at the edges, a door seam in the middle.
            rib = 0.5 + 0.5 * math.cos(x / size * 2 * math.pi * 16)
            c = 200 + 50 * rib
            if x < 4 or x > size - 5 or y < 5 or y > size - 6:
                c = 150
            if abs(x - size // 2) < 2:
                c = 120
            px.append((clamp(c), clamp(c), clamp(c), 0))
    write_png(name, size, size, px)


def portrait(name, bg_top, bg_bottom, suit, trim, emblem, pose):
    size = 256
    px = []

    def inside_ellipse(x, y, cx, cy, rx, ry):
        return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0

    def bolt(x, y):
        # A lightning bolt on the chest.
        pts = [(128, 122), (112, 152), (126, 152), (116, 180), (146, 144), (132, 144), (142, 122)]
        inside = False
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return inside

    for y in range(size):
        for x in range(size):
            t = y / size
            c = mix(bg_top, bg_bottom, t)
            dx, dy = x - 128, y - 128
            r = math.hypot(dx, dy)
            if pose == "web":
                # A web behind the hero: spokes and rings.
                ang = math.atan2(dy, dx)
                spoke = abs(math.sin(ang * 6)) < 0.035 * (140 / max(r, 10))
                ring = abs((r % 34) - 17) < 1.2
                if (spoke or ring) and r < 200:
                    c = mix(c, (240, 240, 245), 0.55)
            elif pose == "fly":
                # Rays of light from behind, the hero rising.
                ang = math.atan2(dy, dx)
                if math.sin(ang * 9) > 0.6:
                    c = mix(c, (255, 240, 200), 0.18)
                if r < 60:
                    c = mix(c, (255, 250, 220), 0.35 * (1 - r / 60))
            elif pose == "speed":
                # Speed streaks from the left.
                if (y * 7) % 23 < 3 and x < 110 + (y % 40):
                    c = mix(c, (255, 230, 120), 0.5)
            # Cape (flyer) behind the shoulders.
            if pose == "fly" and 86 < x < 170 and 120 < y < 250 and abs(dx) < 30 + (y - 120) * 0.35:
                c = (200, 30, 40)
            body = False
            # Shoulders and torso.
            if 92 <= x <= 164 and 118 <= y <= 256 and inside_ellipse(x, y, 128, 190, 48, 80):
                c = suit
                body = True
            # Arms.
            if pose == "fly":
                if inside_ellipse(x, y, 170, 90, 12, 48) or inside_ellipse(x, y, 86, 150, 12, 40):
                    c = suit
                    body = True
            elif pose == "web":
                if inside_ellipse(x, y, 70, 118, 40, 11) or inside_ellipse(x, y, 186, 165, 11, 40):
                    c = suit
                    body = True
            else:
                if inside_ellipse(x, y, 80, 170, 12, 42) or inside_ellipse(x, y, 178, 150, 12, 42):
                    c = suit
                    body = True
            # Belt.
            if body and 214 <= y <= 224:
                c = trim
            # Head with a mask across the eyes.
            if inside_ellipse(x, y, 128, 84, 30, 36):
                c = (232, 190, 160)
                if pose == "web":
                    c = suit
                    if inside_ellipse(x, y, 116, 80, 9, 6) or inside_ellipse(x, y, 140, 80, 9, 6):
                        c = (250, 250, 250)
                    elif abs(math.sin(math.atan2(y - 84, x - 128) * 5)) < 0.08:
                        c = mix(suit, (20, 20, 20), 0.6)
                elif pose == "speed":
                    if y < 78:
                        c = suit
                    if inside_ellipse(x, y, 100, 70, 6, 14) or inside_ellipse(x, y, 156, 70, 6, 14):
                        c = trim
                else:
                    if y < 64:
                        c = (30, 25, 25)
                    if 76 <= y <= 88 and abs(dx) < 26:
                        c = trim
                if inside_ellipse(x, y, 128, 104, 10, 3) and pose != "web":
                    c = (150, 80, 80)
            # The emblem on the chest.
            if emblem == "circle" and inside_ellipse(x, y, 128, 150, 22, 18):
                c = trim if not inside_ellipse(x, y, 128, 150, 16, 12) else (200, 30, 40)
            if emblem == "spider" and (inside_ellipse(x, y, 128, 150, 8, 12) or
                                       (abs((x - 128) - (y - 150) * 0.9) < 2 and abs(dy - 22) < 14) or
                                       (abs((x - 128) + (y - 150) * 0.9) < 2 and abs(dy - 22) < 14)):
                c = (20, 20, 20)
            if emblem == "bolt" and bolt(x, y):
                c = trim
            # A dark frame.
            if x < 4 or y < 4 or x > size - 5 or y > size - 5:
                c = (20, 20, 30)
            px.append((clamp(c[0]), clamp(c[1]), clamp(c[2]), 255))
    write_png(name, size, size, px)


os.makedirs(OUT, exist_ok=True)
# Office glass, flats with shutters, old brick: light walls so each building's colour tints its own.
facade("facade_office", 4, 32, (225, 228, 232), (60, 80, 110), (90, 95, 105), (0.08, 0.12, 0.92, 0.86), 0.35, 1)
facade("facade_flats", 4, 32, (235, 225, 210), (55, 65, 80), (120, 100, 80), (0.25, 0.2, 0.75, 0.8), 0.45, 2,
       shutters=True)
facade("facade_brick", 4, 32, (200, 140, 115), (45, 55, 70), (230, 225, 215), (0.3, 0.25, 0.7, 0.78), 0.3, 3)
container("container_side")
portrait("hero_web", (40, 40, 70), (10, 10, 30), (200, 25, 35), (40, 60, 200), "spider", "web")
portrait("hero_flyer", (90, 150, 230), (30, 60, 140), (30, 70, 200), (230, 200, 40), "circle", "fly")
portrait("hero_speedster", (120, 30, 20), (40, 10, 10), (230, 180, 20), (250, 245, 220), "bolt", "speed")
