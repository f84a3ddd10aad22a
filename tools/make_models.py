#!/usr/bin/env python3
"""Writes the game's low-poly models as glTF 2.0 binaries (.glb) into content/models/.

Standard library only. Every model is built from tapered boxes coloured from a small palette picture
(one texture, one material per model), so a whole character is one draw. Characters share one skeleton
and one set of clips; vehicles are node trees whose moving parts (rotors, turrets, radar) are animated
nodes. Parts are authored in the game's space (x right, y up, z forward, feet at y = 0) and mirrored
into glTF's right-handed space on writing. Run again to get the same bytes.

Run: python3 tools/make_models.py
"""
import json
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "models")

# ---------------------------------------------------------------- maths (game space)


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz)


def axis_angle(axis, degrees):
    h = math.radians(degrees) / 2
    s = math.sin(h)
    return (axis[0] * s, axis[1] * s, axis[2] * s, math.cos(h))


def euler(x=0.0, y=0.0, z=0.0):
    """Pitch about x, then yaw about y, then roll about z (degrees). Limbs hang along -y, so a negative
    pitch swings one forward (+z)."""
    return qmul(axis_angle((0, 0, 1), z), qmul(axis_angle((0, 1, 0), y), axis_angle((1, 0, 0), x)))


# ---------------------------------------------------------------- palette picture


def png(width, height, rows):
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


CELL = 4   # pixels per palette colour
CELLS = 4  # colours per row


class Palette:
    def __init__(self, colors):
        self.names = list(colors)
        self.colors = [colors[n] for n in self.names]

    def uv(self, name):
        i = self.names.index(name)
        cx, cy = i % CELLS, i // CELLS
        return ((cx + 0.5) / CELLS, (cy + 0.5) / CELLS)

    def picture(self):
        size = CELL * CELLS
        rows = []
        for y in range(size):
            row = []
            for x in range(size):
                i = (y // CELL) * CELLS + x // CELL
                c = self.colors[i] if i < len(self.colors) else (255, 0, 255)
                row += list(c)
            rows.append(row)
        return png(size, size, rows)


def hexcolor(h):
    return (int(h[1:3], 16), int(h[3:5], 16), int(h[5:7], 16))


# ---------------------------------------------------------------- geometry


class Mesh:
    """Boxes of eight shared corners with a uv and one joint each (rigid skinning: low-poly parts move
    whole). No normals: glTF draws such faces flat, and the corners need not be repeated per face."""

    def __init__(self):
        self.positions, self.uvs, self.joints, self.indices = [], [], [], []

    def box(self, center, size, uv, joint=0, taper=(1.0, 1.0), shift=(0.0, 0.0), rot=None):
        """A box; the top face is scaled by `taper` (x, z) and moved by `shift` (x, z), for limbs that
        narrow and noses that slope. `rot` turns it about its centre (a quaternion)."""
        cx, cy, cz = center
        sx, sy, sz = size[0] / 2, size[1] / 2, size[2] / 2
        corners = []
        for iy, y in ((0, -sy), (1, sy)):
            for x, z in ((-sx, -sz), (sx, -sz), (sx, sz), (-sx, sz)):
                if iy:
                    x, z = x * taper[0] + shift[0], z * taper[1] + shift[1]
                corners.append((x, y, z))
        if rot:
            corners = [rotate(rot, c) for c in corners]
        base = len(self.positions)
        for x, y, z in corners:
            self.positions.append((cx + x, cy + y, cz + z))
            self.uvs.append(uv)
            self.joints.append(joint)
        # Faces wound clockwise seen from outside (the game's front faces), as quads of corner indices.
        faces = [(0, 1, 2, 3), (4, 7, 6, 5), (0, 4, 5, 1), (1, 5, 6, 2), (2, 6, 7, 3), (3, 7, 4, 0)]
        for f in faces:
            a, b, c, d = (base + k for k in f)
            self.indices += [a, b, c, a, c, d]


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def normalize(v):
    length = math.sqrt(sum(c * c for c in v)) or 1.0
    return (v[0] / length, v[1] / length, v[2] / length)


def rotate(q, v):
    x, y, z, w = q
    p = qmul(qmul(q, (v[0], v[1], v[2], 0.0)), (-x, -y, -z, w))
    return (p[0], p[1], p[2])


# ---------------------------------------------------------------- glTF writer


def mirror_v(v):
    return (-v[0], v[1], v[2])


def mirror_q(q):
    return (q[0], -q[1], -q[2], q[3])


class Gltf:
    def __init__(self, name):
        self.name = name
        self.bin = bytearray()
        self.doc = {"asset": {"version": "2.0", "generator": "tools/make_models.py"}, "scene": 0,
                    "scenes": [{"name": name, "nodes": []}], "nodes": [], "meshes": [], "accessors": [],
                    "bufferViews": [], "buffers": [], "materials": [], "textures": [], "images": [],
                    "samplers": [{"magFilter": 9728, "minFilter": 9728}]}

    def view(self, data, target=None):
        while len(self.bin) % 4:
            self.bin.append(0)
        v = {"buffer": 0, "byteOffset": len(self.bin), "byteLength": len(data)}
        if target:
            v["target"] = target
        self.bin += data
        self.doc["bufferViews"].append(v)
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, values, kind, ctype=5126, target=None, bounds=False):
        width = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}[kind]
        fmt = {5126: "f", 5125: "I", 5123: "H", 5121: "B"}[ctype]
        flat = [c for v in values for c in (v if isinstance(v, (tuple, list)) else (v,))]
        data = struct.pack("<%d%s" % (len(flat), fmt), *flat)
        a = {"bufferView": self.view(data, target), "componentType": ctype, "count": len(values), "type": kind}
        if bounds:
            a["min"] = [min(v[i] for v in values) for i in range(width)]
            a["max"] = [max(v[i] for v in values) for i in range(width)]
        self.doc["accessors"].append(a)
        return len(self.doc["accessors"]) - 1

    def material(self, palette):
        self.doc["images"].append({"bufferView": self.view(palette.picture()), "mimeType": "image/png"})
        self.doc["textures"].append({"sampler": 0, "source": len(self.doc["images"]) - 1})
        self.doc["materials"].append({"name": self.name, "pbrMetallicRoughness": {
            "baseColorTexture": {"index": len(self.doc["textures"]) - 1}, "metallicFactor": 0.0,
            "roughnessFactor": 0.9}})
        return len(self.doc["materials"]) - 1

    def mesh(self, mesh, material, skinned):
        attrs = {"POSITION": self.accessor([mirror_v(p) for p in mesh.positions], "VEC3", target=34962, bounds=True),
                 "TEXCOORD_0": self.accessor(mesh.uvs, "VEC2", target=34962)}
        if skinned:
            attrs["JOINTS_0"] = self.accessor([(j, 0, 0, 0) for j in mesh.joints], "VEC4", 5121, 34962)
            attrs["WEIGHTS_0"] = self.accessor([(1.0, 0.0, 0.0, 0.0)] * len(mesh.joints), "VEC4", target=34962)
        # A mirror turns every face inside out: swap two corners so glTF sees the same side in front.
        swapped = [mesh.indices[i + d] for i in range(0, len(mesh.indices), 3) for d in (0, 2, 1)]
        prim = {"attributes": attrs, "indices": self.accessor(swapped, "SCALAR", 5123, 34963),
                "material": material, "mode": 4}
        self.doc["meshes"].append({"name": self.name, "primitives": [prim]})
        return len(self.doc["meshes"]) - 1

    def node(self, name, translation=(0, 0, 0), rotation=None, parent=None, **extra):
        n = {"name": name}
        if any(translation):
            n["translation"] = list(mirror_v(translation))
        if rotation:
            n["rotation"] = list(mirror_q(rotation))
        n.update(extra)
        self.doc["nodes"].append(n)
        index = len(self.doc["nodes"]) - 1
        if parent is None:
            self.doc["scenes"][0]["nodes"].append(index)
        else:
            self.doc["nodes"][parent].setdefault("children", []).append(index)
        return index

    def animation(self, name, channels):
        """channels: (node, "rotation"|"translation", [(time, value)], interpolation)."""
        anim = {"name": name, "samplers": [], "channels": []}
        for node, path, keys, interp in channels:
            times = [k[0] for k in keys]
            if path == "rotation":
                values = [mirror_q(k[1]) for k in keys]
                kind = "VEC4"
            else:
                values = [mirror_v(k[1]) for k in keys]
                kind = "VEC3"
            t = self.accessor(times, "SCALAR")
            self.doc["accessors"][t]["min"] = [min(times)]
            self.doc["accessors"][t]["max"] = [max(times)]
            anim["samplers"].append({"input": t, "output": self.accessor(values, kind), "interpolation": interp})
            anim["channels"].append({"sampler": len(anim["samplers"]) - 1, "target": {"node": node, "path": path}})
        self.doc.setdefault("animations", []).append(anim)

    def write(self, path):
        for key in [k for k, v in self.doc.items() if v == []]:
            del self.doc[key]
        while len(self.bin) % 4:
            self.bin.append(0)
        self.doc["buffers"] = [{"byteLength": len(self.bin)}]
        text = json.dumps(self.doc, separators=(",", ":"), sort_keys=True).encode()
        while len(text) % 4:
            text += b" "
        body = struct.pack("<II", len(text), 0x4E4F534A) + text + struct.pack("<II", len(self.bin), 0x004E4942) + bytes(self.bin)
        with open(path, "wb") as f:
            f.write(struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body)


# ---------------------------------------------------------------- characters

# name, parent, joint position in the rest pose (arms hanging, facing +z)
BONES = [
    ("hips", None, (0, 0.95, 0)), ("spine", "hips", (0, 1.1, 0)), ("chest", "spine", (0, 1.3, 0)),
    ("head", "chest", (0, 1.56, 0)),
    ("upperarm.L", "chest", (-0.24, 1.48, 0)), ("forearm.L", "upperarm.L", (-0.26, 1.2, 0)),
    ("hand.L", "forearm.L", (-0.27, 0.95, 0)),
    ("upperarm.R", "chest", (0.24, 1.48, 0)), ("forearm.R", "upperarm.R", (0.26, 1.2, 0)),
    ("hand.R", "forearm.R", (0.27, 0.95, 0)),
    ("thigh.L", "hips", (-0.11, 0.92, 0)), ("shin.L", "thigh.L", (-0.11, 0.5, 0)),
    ("foot.L", "shin.L", (-0.11, 0.1, 0)),
    ("thigh.R", "hips", (0.11, 0.92, 0)), ("shin.R", "thigh.R", (0.11, 0.5, 0)),
    ("foot.R", "shin.R", (0.11, 0.1, 0)),
    ("cape", "chest", (0, 1.48, -0.16)), ("cape.lower", "cape", (0, 1.0, -0.2)),
]
B = {name: i for i, (name, _, _) in enumerate(BONES)}


def k(t, **bones):
    return (t, bones)


def clip(length, loop, keys, hips=None, interp="LINEAR"):
    return {"length": length, "keys": keys, "hips": hips or [], "interp": interp}


# Each clip: key times with bone rotations as euler(x, y, z); bones not named hold their rest pose.
CLIPS = {
    "idle": clip(2.0, True, [
        k(0, chest=(0, 0, 0), **{"upperarm.L": (0, 0, -4), "upperarm.R": (0, 0, 4)}, head=(0, 0, 0)),
        k(1.0, chest=(-3, 0, 0), **{"upperarm.L": (0, 0, -7), "upperarm.R": (0, 0, 7)}, head=(3, 0, 0)),
        k(2.0, chest=(0, 0, 0), **{"upperarm.L": (0, 0, -4), "upperarm.R": (0, 0, 4)}, head=(0, 0, 0))],
        hips=[(0, (0, 0.95, 0)), (1.0, (0, 0.93, 0)), (2.0, (0, 0.95, 0))]),
    "walk": clip(1.0, True, [
        k(t, **{"thigh.L": (-28 * s, 0, 0), "thigh.R": (28 * s, 0, 0), "shin.L": (18 * max(0, -s) + 5, 0, 0),
                "shin.R": (18 * max(0, s) + 5, 0, 0), "upperarm.L": (22 * s, 0, -4), "upperarm.R": (-22 * s, 0, 4),
                "forearm.L": (-15, 0, 0), "forearm.R": (-15, 0, 0)}, spine=(4, 0, 0))
        for t, s in ((0, 1), (0.25, 0), (0.5, -1), (0.75, 0), (1.0, 1))],
        hips=[(t, (0, 0.95 - 0.03 * abs(math.cos(math.pi * 2 * t)), 0)) for t in (0, 0.25, 0.5, 0.75, 1.0)]),
    "run": clip(0.6, True, [
        k(t, **{"thigh.L": (-50 * s, 0, 0), "thigh.R": (50 * s, 0, 0), "shin.L": (60 * max(0, s) + 10, 0, 0),
                "shin.R": (60 * max(0, -s) + 10, 0, 0), "upperarm.L": (45 * s, 0, -6), "upperarm.R": (-45 * s, 0, 6),
                "forearm.L": (-70, 0, 0), "forearm.R": (-70, 0, 0)}, spine=(14, 0, 0), head=(-8, 0, 0))
        for t, s in ((0, 1), (0.15, 0), (0.3, -1), (0.45, 0), (0.6, 1))],
        hips=[(t, (0, 0.9 + 0.05 * abs(math.sin(math.pi * t / 0.3)), 0)) for t in (0, 0.15, 0.3, 0.45, 0.6)]),
    "punch": clip(0.5, False, [
        k(0, chest=(0, 0, 0), **{"upperarm.R": (-30, 0, 10), "forearm.R": (-90, 0, 0), "upperarm.L": (-40, 0, -10), "forearm.L": (-100, 0, 0)}),
        k(0.12, chest=(0, -30, 0), **{"upperarm.R": (-95, 0, 0), "forearm.R": (-5, 0, 0), "upperarm.L": (-40, 0, -10), "forearm.L": (-100, 0, 0)}),
        k(0.3, chest=(0, -20, 0), **{"upperarm.R": (-90, 0, 0), "forearm.R": (-10, 0, 0), "upperarm.L": (-40, 0, -10), "forearm.L": (-100, 0, 0)}),
        k(0.5, chest=(0, 0, 0), **{"upperarm.R": (0, 0, 4), "forearm.R": (0, 0, 0), "upperarm.L": (0, 0, -4), "forearm.L": (0, 0, 0)})]),
    "kick": clip(0.6, False, [
        k(0, **{"thigh.L": (0, 0, 0), "shin.L": (0, 0, 0), "upperarm.L": (-30, 0, -20), "upperarm.R": (-30, 0, 20)}, spine=(0, 0, 0)),
        k(0.12, **{"thigh.L": (-50, 0, 0), "shin.L": (80, 0, 0), "upperarm.L": (-30, 0, -30), "upperarm.R": (-30, 0, 30)}, spine=(-8, 0, 0)),
        k(0.25, **{"thigh.L": (-90, 0, 0), "shin.L": (0, 0, 0), "upperarm.L": (-20, 0, -40), "upperarm.R": (-20, 0, 40)}, spine=(-18, 0, 0)),
        k(0.4, **{"thigh.L": (-80, 0, 0), "shin.L": (10, 0, 0), "upperarm.L": (-20, 0, -40), "upperarm.R": (-20, 0, 40)}, spine=(-15, 0, 0)),
        k(0.6, **{"thigh.L": (0, 0, 0), "shin.L": (0, 0, 0), "upperarm.L": (0, 0, -4), "upperarm.R": (0, 0, 4)}, spine=(0, 0, 0))]),
    "throw": clip(0.6, False, [
        k(0, **{"upperarm.R": (0, 0, 4), "forearm.R": (0, 0, 0)}, chest=(0, 0, 0)),
        k(0.2, **{"upperarm.R": (-150, 0, 20), "forearm.R": (-60, 0, 0)}, chest=(-5, 25, 0)),
        k(0.32, **{"upperarm.R": (-85, 0, 0), "forearm.R": (0, 0, 0)}, chest=(10, -20, 0)),
        k(0.6, **{"upperarm.R": (0, 0, 4), "forearm.R": (0, 0, 0)}, chest=(0, 0, 0))]),
    "fly": clip(1.0, True, [
        k(t, hips=(75, 0, 0), head=(-55, 0, 0), **{"upperarm.R": (-170, 0, 0), "upperarm.L": (-10, 0, -8),
                                                   "thigh.L": (4 + 4 * s, 0, 0), "thigh.R": (4 - 4 * s, 0, 0),
                                                   "shin.L": (8, 0, 0), "shin.R": (8, 0, 0),
                                                   "cape": (30 + 12 * s, 0, 0), "cape.lower": (10 - 12 * s, 0, 0)})
        for t, s in ((0, 1), (0.5, -1), (1.0, 1))],
        hips=[(0, (0, 1.1, 0)), (0.5, (0, 1.15, 0)), (1.0, (0, 1.1, 0))]),
    "hit": clip(0.4, False, [
        k(0, chest=(0, 0, 0), head=(0, 0, 0)), k(0.08, chest=(-18, 0, 5), head=(-20, 0, 0),
                                                 **{"upperarm.L": (-20, 0, -25), "upperarm.R": (-20, 0, 25)}),
        k(0.4, chest=(0, 0, 0), head=(0, 0, 0), **{"upperarm.L": (0, 0, -4), "upperarm.R": (0, 0, 4)})]),
    "death": clip(1.4, False, [
        k(0, hips=(0, 0, 0), **{"thigh.L": (0, 0, 0), "thigh.R": (0, 0, 0), "shin.L": (0, 0, 0), "shin.R": (0, 0, 0)}),
        k(0.4, hips=(0, 0, 0), **{"thigh.L": (-40, 0, 0), "thigh.R": (-40, 0, 0), "shin.L": (90, 0, 0), "shin.R": (90, 0, 0)}, chest=(15, 0, 0)),
        k(1.0, hips=(-85, 0, 0), **{"thigh.L": (-10, 0, 0), "thigh.R": (-10, 0, 0), "shin.L": (10, 0, 0), "shin.R": (10, 0, 0),
                                    "upperarm.L": (-150, 0, -30), "upperarm.R": (-150, 0, 30)}, chest=(0, 0, 0)),
        k(1.4, hips=(-90, 0, 0), **{"thigh.L": (0, 0, 0), "thigh.R": (0, 0, 0), "shin.L": (0, 0, 0), "shin.R": (0, 0, 0),
                                    "upperarm.L": (-160, 0, -35), "upperarm.R": (-160, 0, 35)}, chest=(0, 0, 0))],
        hips=[(0, (0, 0.95, 0)), (0.4, (0, 0.55, 0)), (1.0, (0, 0.2, 0)), (1.4, (0, 0.16, 0))]),
    # The soldier's aimed shot; other characters leave it out.
    "shoot": clip(0.3, False, [
        k(0, **{"upperarm.R": (-80, 0, 0), "forearm.R": (-10, 0, 0), "upperarm.L": (-75, 30, 0), "forearm.L": (-40, 0, 0)}, chest=(0, 10, 0)),
        k(0.06, **{"upperarm.R": (-88, 0, 0), "forearm.R": (-10, 0, 0), "upperarm.L": (-80, 30, 0), "forearm.L": (-40, 0, 0)}, chest=(-6, 10, 0)),
        k(0.3, **{"upperarm.R": (-80, 0, 0), "forearm.R": (-10, 0, 0), "upperarm.L": (-75, 30, 0), "forearm.L": (-40, 0, 0)}, chest=(0, 10, 0))]),
}
CHARACTER_CLIPS = ["idle", "walk", "run", "punch", "kick", "throw", "fly", "hit", "death"]


def limb(m, p, top, bottom, width, bone, color, depth=None):
    """A box from joint `top` down to `bottom`, narrowing a little toward the bottom."""
    cy = (top[1] + bottom[1]) / 2
    m.box(((top[0] + bottom[0]) / 2, cy, (top[2] + bottom[2]) / 2), (width, abs(top[1] - bottom[1]) + 0.04, depth or width),
          p.uv(color), B[bone], taper=(1.12, 1.12))


def humanoid(p, look):
    """The shared body: look gives colours per part and build proportions."""
    m = Mesh()
    pos = {name: at for name, _, at in BONES}
    bulk = look.get("bulk", 1.0)
    c = look["colors"]
    # legs
    for side in "LR":
        limb(m, p, pos["thigh." + side], pos["shin." + side], 0.17 * bulk, "thigh." + side, c["thigh"])
        limb(m, p, pos["shin." + side], pos["foot." + side], 0.14 * bulk, "shin." + side, c["shin"])
        fx = pos["foot." + side][0]
        m.box((fx, 0.05, 0.05), (0.13 * bulk, 0.1, 0.28), p.uv(c["foot"]), B["foot." + side])
    # body
    m.box((0, 0.98, 0), (0.36 * bulk, 0.2, 0.22 * bulk), p.uv(c["hips"]), B["hips"])
    m.box((0, 1.17, 0), (0.34 * bulk, 0.2, 0.2 * bulk), p.uv(c["belly"]), B["spine"])
    m.box((0, 1.38, 0), (0.3 * bulk, 0.3, 0.22 * bulk), p.uv(c["chest"]), B["chest"], taper=(1.4, 1.05))
    # arms
    for side in "LR":
        limb(m, p, pos["upperarm." + side], pos["forearm." + side], 0.12 * bulk, "upperarm." + side, c["upperarm"])
        limb(m, p, pos["forearm." + side], pos["hand." + side], 0.1 * bulk, "forearm." + side, c["forearm"])
        hx = pos["hand." + side][0]
        m.box((hx, 0.88, 0), (0.1 * bulk, 0.13, 0.11 * bulk), p.uv(c["hand"]), B["hand." + side])
    # neck and head
    m.box((0, 1.58, 0), (0.1, 0.08, 0.1), p.uv(c["skin"]), B["head"])
    m.box((0, 1.72, 0.01), (0.22, 0.24, 0.24), p.uv(c["head"]), B["head"], taper=(0.9, 0.9))
    for side in (-1, 1):  # eyes, so the facing reads at phone size
        m.box((side * 0.055, 1.74, 0.13), (0.06, 0.035, 0.02), p.uv(c.get("eyes", "white")), B["head"])
    for part in look.get("extras", []):
        part(m, p)
    return m


def cape(color):
    def add(m, p):
        m.box((0, 1.24, -0.17), (0.36, 0.5, 0.03), p.uv(color), B["cape"], taper=(0.8, 1))
        m.box((0, 0.78, -0.19), (0.44, 0.46, 0.03), p.uv(color), B["cape.lower"], taper=(0.82, 1))
    return add


def emblem(color, y=1.4):
    def add(m, p):
        m.box((0, y, 0.12), (0.13, 0.11, 0.03), p.uv(color), B["chest"])
    return add


def lightning(color):
    def add(m, p):
        m.box((0, 1.42, 0.12), (0.05, 0.16, 0.03), p.uv(color), B["chest"], rot=euler(0, 0, 30))
        m.box((0, 1.17, 0.11), (0.36, 0.04, 0.22), p.uv(color), B["spine"])  # belt
        for side in (-1, 1):  # winged helmet
            m.box((side * 0.125, 1.76, -0.02), (0.02, 0.08, 0.12), p.uv(color), B["head"], taper=(1, 0.3), shift=(side * 0.03, -0.05))
    return add


def web_eyes(m, p):
    for side in (-1, 1):
        m.box((side * 0.06, 1.75, 0.13), (0.08, 0.06, 0.02), p.uv("white"), B["head"], rot=euler(0, 0, side * -20))
    m.box((0, 1.4, 0.12), (0.09, 0.09, 0.03), p.uv("black"), B["chest"])  # spider


def helmet(color):
    def add(m, p):
        m.box((0, 1.84, 0), (0.27, 0.08, 0.29), p.uv(color), B["head"], taper=(0.8, 0.8))
    return add


def rifle(m, p):
    m.box((0.27, 0.86, 0.22), (0.05, 0.07, 0.6), p.uv("black"), B["hand.R"])
    m.box((0.27, 0.8, 0.08), (0.04, 0.1, 0.05), p.uv("black"), B["hand.R"])  # magazine
    m.box((0, 1.32, -0.16), (0.26, 0.28, 0.12), p.uv("olive_dark"), B["chest"])  # pack


def belt(color):
    def add(m, p):
        m.box((0, 1.06, 0), (0.37, 0.05, 0.23), p.uv(color), B["hips"])
    return add


def skeleton(g, mesh_index, skin_index, with_cape):
    pos = {name: at for name, _, at in BONES}
    nodes = {}
    root = g.node(g.name, mesh=mesh_index, skin=skin_index)
    for name, parent, at in BONES:
        if name.startswith("cape") and not with_cape:
            continue
        origin = pos[parent] if parent else (0, 0, 0)
        nodes[name] = g.node(name, translation=tuple(a - b for a, b in zip(at, origin)),
                             parent=nodes[parent] if parent else None)
    return root, nodes


def character(name, colors, look, clips):
    p = Palette({n: hexcolor(h) for n, h in colors.items()})
    g = Gltf(name)
    m = humanoid(p, look)
    material = g.material(p)
    mesh = g.mesh(m, material, skinned=True)
    with_cape = look.get("cape", False)
    bones = [b for b in BONES if with_cape or not b[0].startswith("cape")]
    # Joints in skin order equal BONES order (the cape comes last), so Mesh joints index them directly.
    g.doc.setdefault("skins", []).append({"joints": [], "inverseBindMatrices": None})
    root, nodes = skeleton(g, mesh, 0, with_cape)
    skin = g.doc["skins"][0]
    skin["joints"] = [nodes[b[0]] for b in bones]
    skin["skeleton"] = nodes["hips"]
    ibm = []
    for _, _, at in bones:
        x, y, z = mirror_v(at)
        ibm.append((1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -x, -y, -z, 1))
    skin["inverseBindMatrices"] = g.accessor(ibm, "MAT4")
    rest = {b[0]: b[2] for b in BONES}
    for clip_name in clips:
        c = CLIPS[clip_name]
        channels = []
        named = sorted({b for key in c["keys"] for b in key[1]})
        for bone in named:
            if bone not in nodes:
                continue
            keys = []
            for t, pose in c["keys"]:
                e = pose.get(bone, (0, 0, 0))
                keys.append((t, euler(*e)))
            channels.append((nodes[bone], "rotation", keys, c["interp"]))
        if c["hips"]:
            parent_origin = (0, 0, 0)
            channels.append((nodes["hips"], "translation", [(t, sub(v, parent_origin)) for t, v in c["hips"]], "LINEAR"))
        g.animation(clip_name, channels)
    del rest
    return g


# ---------------------------------------------------------------- vehicles


def vehicle(name, colors, parts, moving, clips):
    """parts: (node, [(center, size, color, kw)]); moving: node -> (parent, position); clips: name ->
    [(node, axis, seconds per turn or (amplitude, period))]."""
    p = Palette({n: hexcolor(h) for n, h in colors.items()})
    g = Gltf(name)
    material = g.material(p)
    root = g.node(name)
    nodes = {name: root}
    for node, (parent, at) in moving.items():
        nodes[node] = g.node(node, translation=at, parent=nodes[parent])
    for node, boxes in parts:
        m = Mesh()
        for center, size, color, kw in boxes:
            m.box(center, size, p.uv(color), 0, **kw)
        mesh = g.mesh(m, material, skinned=False)
        if node == name:
            g.doc["nodes"][root]["mesh"] = mesh
        else:
            g.doc["nodes"][nodes[node]]["mesh"] = mesh
    for clip_name, movers in clips.items():
        channels = []
        for node, axis, motion in movers:
            if isinstance(motion, tuple):  # sweep back and forth: (degrees, seconds)
                amplitude, period = motion
                keys = [(period * f, axis_angle(axis, amplitude * s)) for f, s in ((0, 0), (0.25, 1), (0.5, 0), (0.75, -1), (1, 0))]
            else:  # whole turns, a quarter per key so each step is the short way round
                keys = [(motion * q / 4, axis_angle(axis, 90 * q)) for q in range(5)]
            channels.append((nodes[node], "rotation", keys, "LINEAR"))
        g.animation(clip_name, channels)
    return g


def part(center, size, color, **kw):
    return (center, size, color, kw)


def make_vehicles():
    out = []
    out.append(vehicle("helicopter", {"body": "#4f5d3a", "dark": "#2b3022", "glass": "#8fc4dd", "rotor": "#1d1d1d", "red": "#b8322a"}, [
        ("helicopter", [part((0, 1.2, 0.3), (1.4, 1.3, 2.6), "body", taper=(0.8, 0.9)),
                        part((0, 1.35, 1.55), (1.1, 0.9, 0.4), "glass", taper=(0.7, 0.6), shift=(0, -0.1)),
                        part((0, 1.45, -2.2), (0.35, 0.35, 3.0), "body", taper=(0.7, 1)),
                        part((0, 1.95, -3.55), (0.12, 0.9, 0.5), "body", shift=(0, -0.25)),
                        part((0, 2.05, 0.2), (0.3, 0.3, 0.5), "dark"),
                        part((-0.6, 0.35, 0.3), (0.08, 0.08, 2.4), "dark"), part((0.6, 0.35, 0.3), (0.08, 0.08, 2.4), "dark"),
                        part((-0.45, 0.55, 0.6), (0.05, 0.4, 0.05), "dark"), part((0.45, 0.55, 0.6), (0.05, 0.4, 0.05), "dark"),
                        part((-0.45, 0.55, -0.2), (0.05, 0.4, 0.05), "dark"), part((0.45, 0.55, -0.2), (0.05, 0.4, 0.05), "dark")]),
        ("MainRotor", [part((0, 0, 0), (7.0, 0.05, 0.3), "rotor"), part((0, 0, 0), (0.3, 0.05, 7.0), "rotor"),
                       part((0, -0.1, 0), (0.2, 0.2, 0.2), "dark")]),
        ("TailRotor", [part((0, 0, 0), (0.04, 1.3, 0.15), "rotor"), part((0, 0, 0), (0.04, 0.15, 1.3), "red")])],
        {"MainRotor": ("helicopter", (0, 2.3, 0.2)), "TailRotor": ("helicopter", (0.12, 2.0, -3.6))},
        {"rotors": [("MainRotor", (0, 1, 0), 0.4), ("TailRotor", (1, 0, 0), 0.25)]}))
    out.append(vehicle("jet", {"body": "#7c8794", "dark": "#3a3f46", "glass": "#2f5f86", "fire": "#ff9a2e", "red": "#b8322a"}, [
        ("jet", [part((0, 1.0, 0), (1.0, 0.9, 9.0), "body", taper=(0.8, 1)),
                 part((0, 1.0, 5.2), (0.8, 0.7, 1.6), "body", taper=(0.2, 0.2), rot=euler(90, 0, 0)),
                 part((0, 1.6, 2.2), (0.6, 0.45, 1.8), "glass", taper=(0.6, 0.8)),
                 part((0, 1.0, -0.5), (8.0, 0.12, 2.8), "body", taper=(1, 1)),
                 part((-3.6, 1.0, -1.2), (0.8, 0.14, 1.2), "red"), part((3.6, 1.0, -1.2), (0.8, 0.14, 1.2), "red"),
                 part((0, 1.0, -4.0), (3.4, 0.1, 1.2), "body"),
                 part((-0.5, 2.0, -3.9), (0.1, 1.6, 1.2), "body", shift=(-0.2, -0.5)),
                 part((0.5, 2.0, -3.9), (0.1, 1.6, 1.2), "body", shift=(0.2, -0.5)),
                 part((0, 1.0, -4.65), (0.7, 0.6, 0.3), "fire"),
                 part((0, 0.35, 2.5), (0.08, 0.7, 0.08), "dark"), part((-1.0, 0.35, -0.6), (0.08, 0.7, 0.08), "dark"),
                 part((1.0, 0.35, -0.6), (0.08, 0.7, 0.08), "dark")])], {}, {}))
    out.append(vehicle("patrol_boat", {"hull": "#e8e6df", "dark": "#3a3f46", "stripe": "#c33b2b", "glass": "#2f5f86", "gun": "#55595e"}, [
        ("patrol_boat", [part((0, 0.6, 0), (3.0, 1.2, 10.0), "hull", taper=(1.1, 1.0)),
                         part((0, 0.8, 5.6), (3.0, 1.0, 2.0), "hull", taper=(0.05, 0.9), rot=euler(90, 0, 0)),
                         part((0, 0.95, 0), (3.25, 0.2, 10.1), "stripe"),
                         part((0, 1.9, -0.5), (2.0, 1.4, 3.2), "hull", taper=(0.85, 0.85)),
                         part((0, 2.2, 1.05), (1.7, 0.5, 0.1), "glass"), part((0, 3.2, -0.8), (0.1, 1.4, 0.1), "dark")]),
        ("Gun", [part((0, 0.2, 0), (0.8, 0.4, 0.8), "gun"), part((0, 0.3, 0.7), (0.12, 0.12, 1.2), "dark")])],
        {"Gun": ("patrol_boat", (0, 1.25, 3.2))}, {"aim": [("Gun", (0, 1, 0), (40, 4.0))]}))
    out.append(vehicle("destroyer", {"hull": "#8a949e", "deck": "#5e666e", "dark": "#30343a", "stripe": "#c33b2b", "glass": "#2f5f86"}, [
        ("destroyer", [part((0, 1.5, 0), (7.0, 3.0, 36.0), "hull", taper=(1.1, 1.0)),
                       part((0, 2.0, 19.5), (7.0, 3.0, 3.0), "hull", taper=(0.05, 0.9), rot=euler(90, 0, 0)),
                       part((0, 3.05, 0), (7.6, 0.1, 36.0), "deck"), part((0, 0.6, 0), (7.2, 0.3, 36.2), "stripe"),
                       part((0, 4.6, -2.0), (4.4, 3.0, 9.0), "hull", taper=(0.8, 0.85)),
                       part((0, 6.4, 0.5), (3.0, 1.2, 3.0), "hull"), part((0, 6.5, 2.05), (2.6, 0.5, 0.1), "glass"),
                       part((0, 6.4, -5.5), (1.6, 2.6, 2.2), "dark", taper=(0.8, 0.8))]),
        ("Turret1", [part((0, 0.5, 0), (2.4, 1.0, 2.8), "deck", taper=(0.8, 0.8)), part((0, 0.6, 2.2), (0.3, 0.3, 2.6), "dark")]),
        ("Turret2", [part((0, 0.5, 0), (2.4, 1.0, 2.8), "deck", taper=(0.8, 0.8)), part((0, 0.6, 2.2), (0.3, 0.3, 2.6), "dark")]),
        ("Radar", [part((0, 0, 0), (0.15, 3.0, 0.15), "dark"), part((0, 1.4, 0), (2.4, 0.5, 0.12), "dark")])],
        {"Turret1": ("destroyer", (0, 3.1, 10.0)), "Turret2": ("destroyer", (0, 3.1, -11.0)), "Radar": ("destroyer", (0, 7.0, 0.5))},
        {"radar": [("Radar", (0, 1, 0), 3.0), ("Turret1", (0, 1, 0), (30, 6.0)), ("Turret2", (0, 1, 0), (30, 7.0))]}))
    out.append(vehicle("carrier", {"hull": "#7d8791", "deck": "#3d4247", "line": "#e8e6df", "yellow": "#e0b43a", "glass": "#2f5f86"}, [
        ("carrier", [part((0, 3.0, 0), (18.0, 6.0, 80.0), "hull", taper=(1.2, 1.0)),
                     part((1.0, 6.1, 0), (24.0, 0.2, 84.0), "deck"),
                     part((-3.0, 6.22, 0), (0.4, 0.04, 76.0), "line"),
                     part((-3.0, 6.22, -10), (6.0, 0.04, 0.4), "yellow"), part((-3.0, 6.22, 30), (6.0, 0.04, 0.4), "yellow"),
                     part((10.0, 10.0, -6.0), (3.5, 8.0, 12.0), "hull", taper=(0.9, 0.8)),
                     part((10.0, 12.0, -0.3), (3.0, 1.0, 0.1), "glass"), part((10.0, 15.5, -7.0), (0.3, 3.0, 0.3), "deck")])],
        {}, {}))
    out.append(vehicle("turret", {"base": "#5e666e", "head": "#7a848d", "dark": "#30343a", "red": "#b8322a"}, [
        ("turret", [part((0, 0.5, 0), (2.2, 1.0, 2.2), "base", taper=(0.8, 0.8))]),
        ("Head", [part((0, 0.45, 0), (1.6, 0.9, 1.8), "head", taper=(0.8, 0.85)), part((0, 0.55, 1.5), (0.22, 0.22, 1.6), "dark"),
                  part((0, 0.95, -0.3), (0.4, 0.1, 0.4), "red")])],
        {"Head": ("turret", (0, 1.0, 0))}, {"scan": [("Head", (0, 1, 0), (60, 5.0))]}))
    out.append(vehicle("drone", {"body": "#2f3338", "arm": "#55595e", "light": "#e84a3a", "rotor": "#9aa3ab"}, [
        ("drone", [part((0, 0.3, 0), (0.5, 0.2, 0.7), "body", taper=(0.8, 0.8)), part((0, 0.3, 0.36), (0.12, 0.08, 0.04), "light"),
                   part((0, 0.32, 0), (1.3, 0.06, 0.08), "arm", rot=euler(0, 45, 0)), part((0, 0.32, 0), (1.3, 0.06, 0.08), "arm", rot=euler(0, -45, 0))])]
        + [(f"Rotor{i}", [part((0, 0, 0), (0.55, 0.02, 0.07), "rotor")]) for i in range(1, 5)],
        {f"Rotor{i}": ("drone", (0.46 * sx, 0.38, 0.46 * sz)) for i, (sx, sz) in enumerate(((1, 1), (-1, 1), (-1, -1), (1, -1)), 1)},
        {"rotors": [(f"Rotor{i}", (0, 1, 0), 0.2) for i in range(1, 5)]}))
    return out


def make_characters():
    common = {"white": "#f2f2f2", "black": "#1a1a1e", "skin": "#e0ac84"}
    flyer = character("hero_flyer", dict(common, blue="#1f4fc4", red="#c8202a", yellow="#f2c21a"), {
        "bulk": 1.15, "cape": True,
        "colors": {"thigh": "blue", "shin": "blue", "foot": "red", "hips": "red", "belly": "blue", "chest": "blue",
                   "upperarm": "blue", "forearm": "blue", "hand": "blue", "skin": "skin", "head": "skin", "eyes": "black"},
        "extras": [cape("red"), emblem("yellow"), emblem("red", 1.4 - 0.001), belt("yellow")]}, CHARACTER_CLIPS)
    speed = character("hero_speedster", dict(common, red="#d42a1e", yellow="#ffd21f", dark="#8c1a12"), {
        "bulk": 0.92,
        "colors": {"thigh": "red", "shin": "red", "foot": "yellow", "hips": "red", "belly": "red", "chest": "red",
                   "upperarm": "red", "forearm": "red", "hand": "red", "skin": "red", "head": "red", "eyes": "white"},
        "extras": [lightning("yellow")]}, CHARACTER_CLIPS)
    web = character("hero_web", dict(common, red="#c8161d", blue="#1c3f9e"), {
        "bulk": 1.0,
        "colors": {"thigh": "blue", "shin": "red", "foot": "red", "hips": "blue", "belly": "red", "chest": "red",
                   "upperarm": "blue", "forearm": "red", "hand": "red", "skin": "red", "head": "red", "eyes": "white"},
        "extras": [web_eyes]}, CHARACTER_CLIPS)
    fighter = character("melee_fighter", dict(common, vest="#3b3b42", pants="#5a4632", boots="#2a2420", band="#a8261e"), {
        "bulk": 1.25,
        "colors": {"thigh": "pants", "shin": "pants", "foot": "boots", "hips": "pants", "belly": "vest", "chest": "vest",
                   "upperarm": "skin", "forearm": "skin", "hand": "skin", "skin": "skin", "head": "skin", "eyes": "black"},
        "extras": [belt("band"), helmet("band")]}, CHARACTER_CLIPS)
    soldier = character("soldier", dict(common, olive="#56613a", olive_dark="#3c4428", boots="#2a2420"), {
        "bulk": 1.05,
        "colors": {"thigh": "olive", "shin": "olive", "foot": "boots", "hips": "olive", "belly": "olive", "chest": "olive_dark",
                   "upperarm": "olive", "forearm": "olive", "hand": "skin", "skin": "skin", "head": "skin", "eyes": "black"},
        "extras": [helmet("olive_dark"), rifle]}, CHARACTER_CLIPS + ["shoot"])
    return [flyer, speed, web, fighter, soldier]


def main():
    os.makedirs(OUT, exist_ok=True)
    for g in make_characters() + make_vehicles():
        path = os.path.join(OUT, g.name + ".glb")
        g.write(path)
        print(f"{os.path.relpath(path)}: {os.path.getsize(path)} bytes")


if __name__ == "__main__":
    main()
