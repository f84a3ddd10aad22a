# Writes content/scenes/gameplay.json: the gameplay scene, generated so its many panels and buttons stay
# consistent. Run: python3 tools/make_gameplay_scene.py
import json
import os

from scene_builder import CONTENT, bind, comp, ent, mesh, r2, rect, shape, show, solid
from make_soldiers import armed, soldier

OUT = os.path.join(CONTENT, "scenes", "gameplay.json")

def button(name, pos, size, label, clicks, amin=(0.5,0.5), amax=None, active=True, children=None, color=None):
    amax = amax or amin
    comps = [rect(amin, amax, pos, size), comp("Image", color=color or [0.2, 0.3, 0.55, 1]),
             comp("Button", onClick=clicks, clickSound="click", pressedColor=[0.55, 0.55, 0.55, 1])]
    kids = [ent("Label", [rect((0,0),(1,1)), comp("Text", text=label, fontSize=28, alignment="middleCenter")])] + (children or [])
    e = ent(name, comps, kids)
    if not active: e["active"] = False
    return e

def panel(name, children, active=False, color=(0,0,0,0.6), box=(1000, 620), back=None, extra=None):
    """The screen dimmed behind an opaque box; the back key presses its `back` button."""
    kids = ([ent("Box", [rect((0.5,0.5),(0.5,0.5),(0,0),box), comp("Image", color=[0.1,0.14,0.27,1])])] if box else []) + children
    comps = [rect((0,0),(1,1)), comp("Image", color=list(color))] + (extra or [])
    if back: comps.append(comp("BackKeyButton", button=f"/Canvas/{name}/{back}"))
    e = ent(name, comps, kids)
    if not active: e["active"] = False
    return e

def music(clip):
    return comp("AudioSource", clip=clip, loop=True, playOnAwake=True, group="music", volume=0.6)

def message(name, value):
    return ent(name, [rect((0,0),(1,1)), comp("Text", text=value, fontSize=32, alignment="middleCenter")], active=False)

def text(name, value, pos, size, amin=(0.5,0.5), font=32, color=None):
    f = dict(text=value, fontSize=font, alignment="middleCenter")
    if color: f["color"] = color
    return ent(name, [rect(amin, amin, pos, size), comp("Text", **f)])

GC = "/GameController"
LM = "LevelManager"
C = "/Canvas"

def sound(t, clip): return {"time": t, "operation": "PlayOneShot", "argument": clip}
def step(t): return sound(t, "footstep")

def hit_feedback():
    # What a hit on a fighter shows: a white flash, a step back, a spark and a sound.
    return comp("HitFeedback", spark="Spark", hitSound="hit", sparkHeight=1.2)  # the death state plays its own sound

def health_hud():
    # The hero's health bar, top left beside the minimap, with the hit flash and the low-health pulse.
    return ent("HeroHealth", [rect((0,1),(0,1),[480, -45],[420, 36]), comp("HeroHealthHud")])

def melee(name, pos, delayed=False, active=True, sight=25):
    ai = comp("MeleeEnemyAI", maxHealth=100, currentHealth=100, attackDamage=10, attackRange=1.8, chaseSpeed=2.5, sightRange=sight)
    extra = []
    if delayed:
        ai["enabled"] = False
        extra = [comp("ActiveScripts")]
    return ent(name, [ai] + extra + [
        comp("CapsuleCollider", radius=0.4, height=1.8, center=[0, 0.9, 0]),
        comp("NavMeshAgent", speed=2.5, radius=0.4, height=1.8),
        comp("MinimapMarker", color=[1, 0.2, 0.2, 1]), hit_feedback(),
        comp("AudioSource", spatialBlend=1, minDistance=3, maxDistance=60),
        comp("Animator", model="melee_fighter", defaultState="Idle", states=[
            dict(name="Idle", clip="idle", loop=True), dict(name="Walk", clip="walk", loop=True, events=[step(0.1), step(0.5)]),
            dict(name="Run", clip="run", loop=True, events=[step(0.1), step(0.4)]), dict(name="Attack", clip="punch", events=[sound(0.15, "hit")]),
            dict(name="Kick", clip="kick", events=[sound(0.2, "hit")]), dict(name="Hit", clip="hit"),
            dict(name="Death", clip="death", events=[sound(0.0, "enemy_death")])]),
    ], [ent("Head"), ent("Chest", position=[0, 1.2, 0]),
        ent("Body", [comp("SkinnedMeshRenderer", model="melee_fighter")])],
       tag="Enemy", position=pos, **({} if active else {"active": False}))

# --- The world: a grid of city blocks running down to a harbour. Levels take place in different parts
# of it; everything here is static, so bodies and the navigation mesh see buildings, containers and
# crane legs as obstacles, and the ground and piers as the floor.
import random

PITCH = 38          # block centre to block centre
SLAB = 30           # a block with its pavements; the 8 m between two slabs is road
COLS = range(-4, 5)  # block columns: x = 38 i
ROWS = range(-5, 1)  # block rows: z = 38 j; the quay lies past the last row
QUAY_EDGE = 60      # z of the waterfront
PIERS = [-80, 10, 100]
PIER_LENGTH = 70
PLAZA = (0, -2)      # the training level's square
MARKET = {(1, -2), (2, -2), (1, -1)}  # blocks whose pavements hold market stalls

ASPHALT = [0.2, 0.21, 0.23, 1]
PAVEMENT = [0.6, 0.6, 0.58, 1]
TINTS = [[0.95, 0.93, 0.9, 1], [0.82, 0.86, 0.95, 1], [1.0, 0.92, 0.8, 1], [0.85, 0.8, 0.82, 1],
         [0.9, 0.95, 0.92, 1], [0.75, 0.78, 0.82, 1]]
FACADES = ["facade_office", "facade_flats", "facade_brick"]
CONTAINER_COLOURS = [[0.75, 0.2, 0.15, 1], [0.15, 0.35, 0.6, 1], [0.2, 0.5, 0.3, 1], [0.85, 0.6, 0.15, 1],
                     [0.5, 0.5, 0.55, 1], [0.6, 0.3, 0.5, 1]]


def road_line(k):
    """Centre of the road between block k and block k + 1."""
    return PITCH * k + PITCH / 2


def street_light(name, x, z, facing):
    # A pole with an arm reaching over the road and a lamp that glows at night.
    ax, az = facing
    return ent(name, None, [
        shape("Pole", "cylinder", [0, 3, 0], [0.18, 6, 0.18], [0.25, 0.27, 0.3, 1]),
        shape("Arm", "box", [ax * 0.8, 5.9, az * 0.8], [0.12 + abs(ax) * 1.5, 0.12, 0.12 + abs(az) * 1.5], [0.25, 0.27, 0.3, 1]),
        shape("Lamp", "box", [ax * 1.5, 5.75, az * 1.5], [0.5, 0.2, 0.5], [1, 0.9, 0.7, 1], "lamp"),
    ], position=[x, 0, z])


def tree(name, x, z, rnd):
    h = rnd.uniform(3.5, 5.5)
    return ent(name, None, [
        shape("Trunk", "cylinder", [0, h / 2, 0], [0.35, h, 0.35], [0.4, 0.28, 0.18, 1]),
        shape("Crown", "sphere", [0, h + 1.2, 0], [3.2, 3.0, 3.2], [0.22, rnd.uniform(0.42, 0.55), 0.2, 1]),
    ], position=r2([x, 0, z]))


def car(name, x, z, along_x, rnd):
    colour = rnd.choice([[0.7, 0.1, 0.1, 1], [0.15, 0.2, 0.5, 1], [0.85, 0.85, 0.85, 1], [0.1, 0.1, 0.12, 1],
                         [0.9, 0.7, 0.1, 1], [0.3, 0.45, 0.35, 1]])
    size = [4.2, 1.4, 1.8] if along_x else [1.8, 1.4, 4.2]
    cabin = [2.2, 0.7, 1.6] if along_x else [1.6, 0.7, 2.2]
    return ent(name, [comp("BoxCollider", size=[size[0], 2.1, size[2]], center=[0, 1.05, 0])], [
        shape("Body", "box", [0, 0.75, 0], size, colour),
        shape("Cabin", "box", [0, 1.8, 0], cabin, [0.15, 0.18, 0.22, 1]),
    ], position=r2([x, 0, z]))


def bench(name, x, z, along_x):
    return shape(name, "box", [x, 0.45, z], [2, 0.5, 0.6] if along_x else [0.6, 0.5, 2], [0.45, 0.3, 0.2, 1])


def block(i, j, rnd):
    """One block: its pavement slab, then buildings on lots, a square, or a market."""
    cx, cz = PITCH * i, PITCH * j
    kids = [shape("Pavement", "box", [0, 0.06, 0], [SLAB, 0.12, SLAB], PAVEMENT)]
    inner = SLAB - 6  # building land inside the pavements
    downtown = max(0.0, 1.0 - (abs(i) + abs(j + 3)) / 6.0)
    if (i, j) == PLAZA:
        kids.append(shape("Square", "box", [0, 0.07, 0], [inner, 0.12, inner], [0.72, 0.68, 0.62, 1]))
        kids.append(ent("Fountain", [comp("BoxCollider", size=[6, 1, 6], center=[0, 0.5, 0])], [
            shape("Basin", "cylinder", [0, 0.5, 0], [6, 1, 6], [0.7, 0.7, 0.72, 1]),
            shape("Water", "plane", [0, 0.9, 0], [5.4, 1, 5.4], [0.3, 0.5, 0.6, 1], "water"),
            shape("Column", "cylinder", [0, 1.6, 0], [0.6, 2.2, 0.6], [0.75, 0.75, 0.78, 1]),
        ], position=[8, 0, 6]))
        for n, (x, z) in enumerate([(-9, -9), (-9, 9), (9, -9), (-3, 10), (3, -10)]):
            kids.append(tree(f"Tree{n + 1}", x, z, rnd))
        for n, (x, z, ax) in enumerate([(-6, -3, False), (-6, 3, False), (4, -6, True)]):
            kids.append(bench(f"Bench{n + 1}", x, z, ax))
        return ent(f"Block_{i}_{j}", None, kids, position=[cx, 0, cz])
    lots = [(0, 0, inner)] if rnd.random() < 0.35 + 0.3 * downtown else \
        [(dx, dz, inner / 2 - 1) for dx in (-inner / 4, inner / 4) for dz in (-inner / 4, inner / 4)]
    for n, (dx, dz, w) in enumerate(lots):
        if len(lots) > 1 and rnd.random() < 0.12:
            continue  # a courtyard
        h = rnd.uniform(9, 24) + downtown * rnd.uniform(10, 45)
        d = w * rnd.uniform(0.8, 1.0)
        material = rnd.choice(FACADES if h > 20 else FACADES[1:])
        size = [w, h, d]
        kids.append(solid(f"Building{n + 1}", [dx, h / 2, dz], size, rnd.choice(TINTS), material))
        if rnd.random() < 0.5:
            kids.append(shape(f"Roof{n + 1}", "box", [dx + rnd.uniform(-1, 1), h + 0.8, dz], [w * 0.3, 1.6, d * 0.3],
                              [0.45, 0.45, 0.48, 1]))
    half = SLAB / 2 - 1
    if (i, j) in MARKET:
        # Market stalls under striped awnings along the pavement.
        for n, x in enumerate([-9, -3, 3, 9]):
            colour = [[0.85, 0.2, 0.2, 1], [0.2, 0.5, 0.85, 1], [0.9, 0.75, 0.2, 1], [0.3, 0.7, 0.35, 1]][n]
            kids.append(ent(f"Stall{n + 1}", [comp("BoxCollider", size=[2.4, 1, 1.4], center=[0, 0.5, 0])], [
                shape("Counter", "box", [0, 0.5, 0], [2.4, 1, 1.4], [0.55, 0.4, 0.25, 1]),
                shape("Awning", "box", [0, 2.4, -0.2], [2.8, 0.1, 2.0], colour),
                shape("Post", "cylinder", [-1.3, 1.2, 0.6], [0.08, 2.4, 0.08], [0.3, 0.3, 0.3, 1]),
                shape("Post2", "cylinder", [1.3, 1.2, 0.6], [0.08, 2.4, 0.08], [0.3, 0.3, 0.3, 1]),
            ], position=[x, 0, -half + 0.6], rotation=[0, 180, 0]))
    # Lights on two sides (the other two belong to the neighbours), trees and a bench on quieter blocks.
    kids.append(street_light("Light1", 0, half, (0, 1)))
    kids.append(street_light("Light2", half, 0, (1, 0)))
    if downtown < 0.4 and rnd.random() < 0.6:
        for n, x in enumerate([-10, 10]):
            kids.append(tree(f"Tree{n + 1}", x, -half + 0.5, rnd))
    if rnd.random() < 0.4:
        kids.append(bench("Bench", -half + 0.6, rnd.uniform(-8, 8), False))
    if rnd.random() < 0.5:
        kids.append(ent("Bin", [mesh("cylinder", [0.6, 1, 0.6], [0.2, 0.35, 0.25, 1])], position=[half - 0.5, 0.5, -half + 2]))
    return ent(f"Block_{i}_{j}", None, kids, position=[cx, 0, cz])


def streets(rnd, keep_clear):
    """Dashed centre lines, zebra crossings at the corners where levels start, and parked cars."""
    kids = []
    n = 0
    lines_x = [road_line(k) for k in range(COLS.start - 1, COLS.stop)]
    lines_z = [road_line(k) for k in range(ROWS.start - 1, ROWS.stop)]
    z0, z1 = PITCH * ROWS.start - PITCH / 2, PITCH * (ROWS.stop - 1) + PITCH / 2
    x0, x1 = PITCH * COLS.start - PITCH / 2, PITCH * (COLS.stop - 1) + PITCH / 2
    for x in lines_x:
        for j in ROWS:
            for dz in (-8, 0, 8):
                n += 1
                kids.append(shape(f"Dash{n}", "plane", [x, 0.02, PITCH * j + dz], [0.2, 1, 3], [0.9, 0.9, 0.85, 1]))
    for z in lines_z:
        for i in COLS:
            for dx in (-8, 0, 8):
                n += 1
                kids.append(shape(f"Dash{n}", "plane", [PITCH * i + dx, 0.02, z], [3, 1, 0.2], [0.9, 0.9, 0.85, 1]))
    for cx, cz in keep_clear:
        for side in range(4):
            for s in range(-3, 4):
                n += 1
                if side < 2:
                    pos = [cx + s * 1.1, 0.02, cz + (6.5 if side == 0 else -6.5)]
                    size = [0.55, 1, 3]
                else:
                    pos = [cx + (6.5 if side == 2 else -6.5), 0.02, cz + s * 1.1]
                    size = [3, 1, 0.55]
                kids.append(shape(f"Zebra{n}", "plane", pos, size, [0.92, 0.92, 0.9, 1]))
    cars = 0
    for x in lines_x:
        for j in ROWS:
            z = PITCH * j + rnd.uniform(-10, 10)
            if rnd.random() < 0.45 and all(abs(x - cx) > 14 or abs(z - cz) > 14 for cx, cz in keep_clear):
                cars += 1
                kids.append(car(f"Car{cars}", x + 2.6, z, False, rnd))
    for z in lines_z:
        for i in COLS:
            x = PITCH * i + rnd.uniform(-10, 10)
            if rnd.random() < 0.35 and all(abs(x - cx) > 14 or abs(z - cz) > 14 for cx, cz in keep_clear):
                cars += 1
                kids.append(car(f"Car{cars}", x, z - 2.6, True, rnd))
    return ent("Streets", None, kids)


def crane(name, x, rnd):
    # A gantry crane on the quay, its boom out over the water.
    legs = []
    for n, (dx, dz) in enumerate([(-6, -3), (6, -3), (-6, 3), (6, 3)]):
        legs.append(solid(f"Leg{n + 1}", [dx, 14, dz], [1.2, 28, 1.2], [0.9, 0.7, 0.1, 1]))
    parts = legs + [
        shape("Beam", "box", [0, 28.5, 0], [14, 1.6, 7.5], [0.9, 0.7, 0.1, 1]),
        shape("Boom", "box", [0, 30, 22], [3, 1.4, 58], [0.85, 0.65, 0.1, 1]),
        shape("BackBoom", "box", [0, 30, -12], [3, 1.4, 14], [0.85, 0.65, 0.1, 1]),
        shape("Counterweight", "box", [0, 28.5, -17], [4, 3, 4], [0.4, 0.4, 0.42, 1]),
        shape("Cab", "box", [0, 27.2, 8], [3, 2.4, 3], [0.95, 0.95, 0.95, 1]),
        shape("Cable", "cylinder", [0, 22.5, 30], [0.1, 14, 0.1], [0.2, 0.2, 0.2, 1]),
        shape("Spreader", "box", [0, 15.3, 30], [6.5, 0.5, 2.6], [0.3, 0.3, 0.3, 1]),
    ]
    return ent(name, None, parts, position=[x, 0, QUAY_EDGE - 6])


def container_stack(name, x, z, rnd, levels):
    kids = [shape(f"Box{k + 1}", "box", [0, 1.3 + 2.6 * k, 0], [6.1, 2.6, 2.44], rnd.choice(CONTAINER_COLOURS), "container")
            for k in range(levels)]
    h = 2.6 * levels
    return ent(name, [comp("BoxCollider", size=[6.1, h, 2.44], center=[0, h / 2, 0])], kids, position=r2([x, 0, z]))


def boat(name, x, z, rnd, length=12):
    hull = rnd.choice([[0.9, 0.9, 0.92, 1], [0.7, 0.15, 0.12, 1], [0.15, 0.25, 0.5, 1], [0.2, 0.45, 0.4, 1]])
    return ent(name, None, [
        shape("Hull", "box", [0, 0, 0], [4, 2.2, length], hull),
        shape("Bow", "box", [0, 0, length / 2], [2.83, 2.2, 2.83], hull, rotation=[0, 45, 0]),
        shape("Deck", "box", [0, 1.15, 0], [3.6, 0.1, length - 0.5], [0.6, 0.45, 0.3, 1]),
        shape("Cabin", "box", [0, 2.1, -length * 0.15], [2.8, 1.9, length * 0.35], [0.95, 0.95, 0.95, 1]),
        shape("Mast", "cylinder", [0, 4.5, length * 0.1], [0.15, 5, 0.15], [0.3, 0.3, 0.3, 1]),
    ], position=r2([x, -0.6, z]))


def harbour(rnd):
    kids = [
        # The quay wall hides the step from the land down to the water.
        shape("QuayWall", "box", [0, -2.5, QUAY_EDGE + 0.5], [420, 5, 1], [0.5, 0.5, 0.5, 1]),
        shape("QuayEdge", "box", [0, 0.1, QUAY_EDGE - 0.4], [420, 0.2, 0.8], [0.85, 0.75, 0.2, 1]),
        ent("Water", [mesh("plane", [900, 1, 500], [0.12, 0.28, 0.38, 1], "water")], position=[0, -1.0, QUAY_EDGE + 250]),
        # The sea floor catches whoever falls in; a still body, so the navigation mesh leaves it out.
        ent("SeaFloor", [comp("Rigidbody", isKinematic=True, useGravity=False), comp("PlaneCollider", size=[900, 500])],
            position=[0, -6, QUAY_EDGE + 250]),
    ]
    for n, px in enumerate(PIERS):
        z = QUAY_EDGE + PIER_LENGTH / 2
        parts = [shape("Deck", "box", [0, -0.4, 0], [10, 0.8, PIER_LENGTH], [0.5, 0.42, 0.34, 1])]
        for k, dz in enumerate(range(-30, 31, 12)):
            for side in (-4.2, 4.2):
                parts.append(shape(f"Pile{k}_{int(side)}", "cylinder", [side, -3, dz], [0.7, 5, 0.7], [0.3, 0.26, 0.22, 1]))
            parts.append(shape(f"Bollard{k}", "cylinder", [4.5, 0.4, dz], [0.45, 0.8, 0.45], [0.15, 0.15, 0.15, 1]))
        kids.append(ent(f"Pier{n + 1}", [comp("PlaneCollider", size=[10, PIER_LENGTH])], parts, position=[px, 0, z]))
        for b, dz in enumerate([-18, 14]):
            kids.append(boat(f"Boat{n + 1}_{b + 1}", px - 8, z + dz, rnd))
            kids.append(boat(f"Boat{n + 1}_{b + 3}", px + 8, z + dz + 6, rnd, length=9))
    # A cargo ship along the east pier, deck stacked with containers.
    ship = [shape("Hull", "box", [0, 1, 0], [13, 7, 80], [0.45, 0.12, 0.1, 1]),
            shape("Waterline", "box", [0, -2.2, 0], [13.1, 0.6, 80.1], [0.1, 0.1, 0.12, 1]),
            shape("Bridge", "box", [0, 9, -32], [12, 9, 8], [0.95, 0.95, 0.95, 1]),
            shape("Funnel", "box", [0, 15, -35], [3, 4, 3], [0.2, 0.2, 0.25, 1])]
    for k in range(10):
        for lv in range(rnd.randint(1, 3)):
            ship.append(shape(f"Cargo{k}_{lv}", "box", [rnd.choice([-3.2, 3.2]), 5.8 + 2.6 * lv, -22 + k * 6.5],
                              [6.1, 2.6, 2.44], rnd.choice(CONTAINER_COLOURS), "container", rotation=[0, 90, 0]))
    kids.append(ent("CargoShip", None, ship, position=[PIERS[2] + 16, -0.5, QUAY_EDGE + 45]))
    for n, x in enumerate([30, 70, 140]):
        kids.append(crane(f"Crane{n + 1}", x, rnd))
    # The container yard: two double rows with an alley between them, and gaps to walk through.
    stacks = 0
    for row_z in (27.5, 30.0, 41.5, 44.0):
        for x in range(22, 152, 8):
            if abs(x - 62) < 6 or abs(x - 118) < 6:
                continue
            stacks += 1
            kids.append(container_stack(f"Stack{stacks}", x, row_z, rnd, rnd.randint(1, 3)))
    # Warehouses on the west quay.
    for n, x in enumerate([-130, -95, -60]):
        h = rnd.uniform(9, 12)
        kids.append(solid(f"Warehouse{n + 1}", [x, h / 2, 38], [28, h, 18], [0.75, 0.6, 0.5, 1], "facade_brick"))
        kids.append(shape(f"WarehouseRoof{n + 1}", "box", [x, h + 0.3, 38], [29, 0.6, 19], [0.35, 0.38, 0.4, 1]))
    # A lighthouse at the end of the middle pier.
    kids.append(ent("Lighthouse", None, [
        shape("Tower", "cylinder", [0, 6, 0], [2.4, 12, 2.4], [0.95, 0.95, 0.95, 1]),
        shape("Band", "cylinder", [0, 8, 0], [2.5, 1.5, 2.5], [0.8, 0.15, 0.1, 1]),
        shape("Lantern", "sphere", [0, 12.8, 0], [1.6, 1.6, 1.6], [1, 0.9, 0.6, 1], "lamp"),
    ], position=[PIERS[1], 0, QUAY_EDGE + PIER_LENGTH - 3]))
    # Quay lamps along the waterfront.
    for n, x in enumerate(range(-150, 160, 30)):
        kids.append(street_light(f"QuayLight{n + 1}", x, QUAY_EDGE - 2, (0, 1)))
    return ent("Harbour", None, kids)


def world():
    rnd = random.Random(7)
    x0, x1 = PITCH * COLS.start - PITCH / 2 - 4, PITCH * (COLS.stop - 1) + PITCH / 2 + 4
    z0 = PITCH * ROWS.start - PITCH / 2 - 4
    ground = ent("Ground", [comp("PlaneCollider", size=[x1 - x0, QUAY_EDGE - z0]),
                            mesh("plane", [x1 - x0, 1, QUAY_EDGE - z0], ASPHALT)],
                 position=[(x0 + x1) / 2, 0, (z0 + QUAY_EDGE) / 2])
    blocks = [block(i, j, rnd) for j in ROWS for i in COLS]
    corners = [SPAWN[2], SPAWN[3]]
    return [ground, ent("City", None, blocks), streets(rnd, [(p[0], p[2]) for p in corners]), harbour(rnd)]


# --- Levels: each in its own part of the world, with its own hour (sky, fog, light) and fighters. Later
# levels spread more fighters over a larger area.
SPAWN = {1: [0, 0, -84], 2: [road_line(-3), 0, road_line(-3)], 3: [road_line(1), 0, road_line(-2)], 4: [62, 0, 36]}
SPAWN_YAW = {1: 0, 2: 45, 3: 180, 4: 90}

HOURS = {
    "day": dict(sky=[0.33, 0.55, 0.92], horizon=[0.78, 0.86, 0.95], fog=[0.75, 0.82, 0.9], density=0.0045,
                ambient=[0.42, 0.44, 0.5], sun=[1, 0.96, 0.88], intensity=1.05, angles=[50, -30, 0], disc=2.5,
                stars=0, night=0),
    "afternoon": dict(sky=[0.3, 0.5, 0.85], horizon=[0.9, 0.85, 0.75], fog=[0.85, 0.8, 0.72], density=0.005,
                      ambient=[0.42, 0.4, 0.42], sun=[1, 0.85, 0.65], intensity=1.1, angles=[28, 65, 0], disc=3,
                      stars=0, night=0),
    # The sun sets over the sea, straight out from the quay.
    "dusk": dict(sky=[0.16, 0.18, 0.4], horizon=[1.0, 0.52, 0.26], fog=[0.7, 0.42, 0.34], density=0.0055,
                 ambient=[0.32, 0.26, 0.33], sun=[1, 0.55, 0.28], intensity=0.9, angles=[6, 180, 0], disc=5,
                 stars=0.2, night=0.6),
    "night": dict(sky=[0.01, 0.02, 0.06], horizon=[0.06, 0.08, 0.15], fog=[0.05, 0.07, 0.12], density=0.009,
                  ambient=[0.12, 0.13, 0.2], sun=[0.6, 0.7, 1.0], intensity=0.35, angles=[40, 200, 0], disc=2,
                  stars=1, night=1),
}


def environment(hour, lamps=()):
    h = HOURS[hour]
    kids = [ent("Sun", [comp("Light", type="directional", intensity=h["intensity"], color=h["sun"] + [1])],
                rotation=h["angles"]),
            ent("Sky", [comp("RenderSettings", fog=True, fogMode="exponentialSquared", fogDensity=h["density"],
                             fogColor=h["fog"] + [1], skyColor=h["sky"] + [1], skyHorizonColor=h["horizon"] + [1],
                             ambientLight=h["ambient"] + [1], sunSize=h["disc"], stars=h["stars"],
                             nightLights=h["night"])])]
    for n, p in enumerate(lamps):
        kids.append(ent(f"Lamp{n + 1}", [comp("Light", type="point", intensity=1.6, range=16, color=[1, 0.8, 0.55, 1])],
                        position=p))
    return ent("Environment", None, kids)


def fighters(level, offsets, sight, delayed=False):
    sx, _, sz = SPAWN[level]
    return [melee(f"MeleeEnemy{n + 1}", [sx + dx, 0, sz + dz], delayed=delayed, sight=sight)
            for n, (dx, dz) in enumerate(offsets)]


TUT = "/Canvas/Tutorial"
LESSONS = "/Levels/Level1/Tutorial"
# Each hero has its own powers, so each has its own lessons: punch, kick, then the hero's power (web,
# flight with the beam, super speed; in the order of `players`), then the fight. The messages are shared.
HERO_TUTORIALS = [("TutorialWeb", "MessageWeb"), ("TutorialFlyer", "MessageFly"), ("TutorialSpeedster", "MessageSpeed")]


def hero_tutorial(name, power_message):
    path = f"{LESSONS}/{name}"
    steps = [comp("TutorialStepOnButton", tutorial=path, buttonName="Punch", step=1),
             comp("TutorialStepOnButton", tutorial=path, buttonName="Kick", step=2)]
    if power_message == "MessageFly":
        steps.append(comp("TutorialStepOnBeam", tutorial=path, spawner=GC, step=3))
    return ent(name, [comp("GameTutorial", MsgPanel=TUT, Instruction=[f"{TUT}/{m}" for m in
                                                                      ("MessagePunch", "MessageKick", power_message, "MessageFight")])] + steps,
               active=False)


def lesson_step(tutorial, step):
    return bind(f"{LESSONS}/{tutorial}", "GameTutorial", "ShowInstruction", step)


levels = ent("Levels", None, [
    # The tutorial starts when the briefing is dismissed, and its fighter comes in with the last lesson.
    ent("Level1", None, [
        melee("MeleeEnemy1", [SPAWN[1][0], 0, SPAWN[1][2] + 9], delayed=True, active=False),
        ent("Tutorial", [comp("TutorialForHero", tutorials=[f"{LESSONS}/{t}" for t, _ in HERO_TUTORIALS])],
            [hero_tutorial(t, m) for t, m in HERO_TUTORIALS], active=False),
        environment("day"),
    ], active=False),
    ent("Level2", None, fighters(2, [(5, 7), (-6, 6), (8, -3)], 25) + [environment("afternoon")], active=False),
    ent("Level3", None, fighters(3, [(0, 12), (12, 2), (-12, -2), (2, -18)], 30) +
        [environment("night", lamps=[[SPAWN[3][0] + 6, 5.5, SPAWN[3][2] + 6], [SPAWN[3][0] - 6, 5.5, SPAWN[3][2] - 6]])],
        active=False),
    ent("Level4", None, fighters(4, [(14, 1), (-16, 1), (28, 14), (38, 42), (38, 66), (-42, 16)], 40) +
        [environment("dusk", lamps=[[62, 6, 31], [62, 6, 42], [90, 6, 52], [40, 6, 52]])], active=False),
])
# Infantry squads per level: offsets (x, z) from the level's spawn point. Each soldier sits under a squad entity
# of its own so its animator reference (its own path) names it alone.
# They stand in the open (a road, the quay) ahead of the hero's spawn heading and face back toward it.
SOLDIERS = {2: [(32, 0)], 3: [(3, -14), (-3, -20)], 4: [(22, 0), (20, 10), (20, -10)]}


def add_soldiers(levels, objectives):
    for n, places in SOLDIERS.items():
        level_ent = levels["children"][n - 1]
        sx, _, sz = SPAWN[n]
        for k, (dx, dz) in enumerate(places, 1):
            squad = f"Squad{k}"
            root = f"/Levels/Level{n}/{squad}/PatrolBot"
            level_ent["children"].append(ent(squad, None, [armed(soldier(root, rotation=[0, SPAWN_YAW[n] + 180, 0]), root)], position=[sx + dx, 0, sz + dz]))
        objectives[n] += len(places)


# The harbour's hazard: a rocket soldier behind the riflemen, whose rounds blow up wherever they land (flash,
# fireball, smoke, thrown debris, a sound, the camera shaking near the hero), with loose drums beside it that
# the blasts knock about. Its burst is one rocket, from farther off than a rifle reaches.
ROCKET_SQUADS = {4: [(30, 0)]}
ROCKET_FIRE = dict(shootableDistance=400, shootDuringTime=0.3, shootRestTime=3.5, rndRange=2)


def drum(name, position):
    return ent(name, [comp("Rigidbody", mass=2), comp("CapsuleCollider", radius=0.35, height=1.0, center=[0, 0.5, 0]),
                      comp("MeshRenderer", mesh="capsule", size=[0.7, 1.0, 0.7], color=[0.55, 0.16, 0.1, 1])],
               position=position)


def add_hazards(levels, objectives):
    for n, places in ROCKET_SQUADS.items():
        level_ent = levels["children"][n - 1]
        sx, _, sz = SPAWN[n]
        for k, (dx, dz) in enumerate(places, 1):
            squad = f"RocketSquad{k}"
            root = f"/Levels/Level{n}/{squad}/PatrolBot"
            level_ent["children"].append(ent(squad, None, [
                armed(soldier(root, rotation=[0, SPAWN_YAW[n] + 180, 0]), root, bullet="bullet_minirocket",
                      report="rocket_launch", fire=ROCKET_FIRE),
                drum("Drum1", [-3, 0, 2.5]), drum("Drum2", [-3.8, 0, 3.3]), drum("Drum3", [-2.6, 0, -2.8]),
            ], position=[sx + dx, 0, sz + dz]))
        objectives[n] += len(places)


OBJECTIVES = {1: 1, 2: 3, 3: 4, 4: 6}
add_soldiers(levels, OBJECTIVES)
add_hazards(levels, OBJECTIVES)
spawns = ent("SpawnPoints", None, [ent(f"Spawn{n}", position=SPAWN[n], rotation=[0, SPAWN_YAW[n], 0]) for n in range(1, 5)])


def level(n, objective, timed, time, instruction):
    return {"LevelObject": f"/Levels/Level{n}", "SpawnPoint": f"/SpawnPoints/Spawn{n}", "Objective": objective,
            "isTimeBased": timed, "LevelTime": time, "Instruction": instruction}


game_controller = ent("GameController", [
    comp("SpawnPrefabs",
         players=["HeroWeb", "HeroFlyer", "HeroSpeedster"],
         groundBlast="GroundBlast", fire="Fire", redLine="Beam", shurikenPrefab="Web", flashMagicPrefab="SpeedTrail",
         flyMagic=f"{C}/HUD/FlyButton", batmanMagic=f"{C}/HUD/WebButton", flashMagic=f"{C}/HUD/SpeedButton",
         webCount=5, webCountText=f"{C}/HUD/WebButton/Count"),
    # In the order of `players`: the web hero throws webs, the flyer flies, the speedster runs.
    comp("HeroMessage"),
    comp("PowerButtons", heroes=[{"buttons": [f"{C}/HUD/WebButton"]}, {"buttons": [f"{C}/HUD/FlyButton"]},
                                 {"buttons": [f"{C}/HUD/SpeedButton", f"{C}/HUD/NormalTimeButton"]}]),
    comp(LM,
         Game_Elements={"LevelComplete": f"{C}/LevelComplete", "FinalComplete": f"{C}/FinalComplete",
                        "LevelFailed": f"{C}/LevelFailed", "GameExit": f"{C}/GameExit",
                        "Instruction_Panel": f"{C}/InstructionPanel", "LoadingScreen": f"{C}/LoadingScreen",
                        "Timer": f"{C}/Timer", "Timer_txt": f"{C}/Timer/TimerText",
                        "InstructionText": f"{C}/InstructionPanel/Instruction"},
         SFX_Elements={"Background_SFX": "/Audio/Music", "FXAudioSource": "/Audio/FX",
                       "LevelCompleteSFX": "level_complete", "LevelFailedSFX": "level_failed",
                       "CoundDownSFX": "/Audio/CountDown"},
         Levels=[level(1, OBJECTIVES[1], False, 0, "Training in the square: learn to punch, kick and use your power, then defeat the fighter."),
                 level(2, OBJECTIVES[2], False, 0, "Three street fighters and a soldier hold the crossroads downtown. Defeat them."),
                 level(3, OBJECTIVES[3], True, 90, "Night at the market: four fighters and two soldiers, ninety seconds."),
                 level(4, OBJECTIVES[4], False, 0, "Sunset at the harbour: clear the quay and the piers of every fighter and soldier.")],
         miniMap="/MiniMap"),
])

hud = ent("HUD", [rect((0,0),(1,1))], [
    health_hud(),
    button("FlyButton", [-120, 140], [150, 90], "Fly", [bind(GC, "SpawnPrefabs", "Magic", 1), bind("/Audio/FX", "AudioSource", "PlayOneShot", "flight_start")], amin=(1,0), active=False),
    button("WebButton", [-120, 140], [150, 90], "Web", [bind(GC, "SpawnPrefabs", "Magic", 2), lesson_step("TutorialWeb", 3)], amin=(1,0), active=False,
           children=[text("Count", "0", [50, 30], [60, 40], amin=(0.5,0.5), font=22)]),
    button("SpeedButton", [-120, 140], [150, 90], "Speed", [bind(GC, "SpawnPrefabs", "Magic", 3)], amin=(1,0), active=False),
    button("NormalTimeButton", [-290, 140], [150, 90], "Normal", [bind(GC, "HeroMessage", "Send", "TimeScaleNormal"), lesson_step("TutorialSpeedster", 3)], amin=(1,0), active=False),
    ent("PunchButton", [rect((1,0),(1,0),[-120, 260],[150, 90]), comp("Image", color=[0.35,0.15,0.15,0.9]),
                        comp("PointerHandler"),
                        comp("TouchButton", buttonName="Punch", key="J")],
        [ent("Label", [rect((0,0),(1,1)), comp("Text", text="Punch", fontSize=28, alignment="middleCenter")])]),
    ent("KickButton", [rect((1,0),(1,0),[-290, 260],[150, 90]), comp("Image", color=[0.35,0.15,0.15,0.9]), comp("PointerHandler"), comp("TouchButton", buttonName="Kick", key="K")],
        [ent("Label", [rect((0,0),(1,1)), comp("Text", text="Kick", fontSize=28, alignment="middleCenter")])]),
    button("PauseButton", [-70, -50], [100, 70], "II", [bind(GC, LM, "PauseGame"), show(f"{C}/PausePanel", True)], amin=(1,1)),
])

canvas = ent("Canvas", [comp("Canvas", scaleMode="scaleWithScreenSize", referenceResolution=[1600, 900], matchWidthOrHeight=0.5)], [
    hud,
    ent("Timer", [rect((0.5,1),(0.5,1),[0,-60],[200,70])], [text("TimerText", "00:00", [0,0], [200,70], font=40)], active=False),
    ent("Tutorial", [rect((0.5,1),(0.5,1),[0,-170],[900,120]), comp("Image", color=[0,0,0,0.55])], [
        message("MessagePunch", "Tap PUNCH (or press J) to throw a punch."),
        message("MessageKick", "Tap KICK (or press K) to kick: kicks bring soldiers down."),
        message("MessageWeb", "Tap WEB to throw a web: it wraps a soldier and bursts on a fighter."),
        message("MessageFly", "Tap FLY, then tap the ground to fire your beam."),
        message("MessageSpeed", "Tap SPEED to run in slow motion, then NORMAL to bring time back."),
        ent("MessageFight", [rect((0,0),(1,1)), comp("Text", text="Now defeat the fighter!", fontSize=34, alignment="middleCenter"),
                             comp("ActivateWith", targets=["/Levels/Level1/MeleeEnemy1"])],
            [button("OkButton", [380, 0], [120, 80], "OK", [lesson_step(t, 4) for t, _ in HERO_TUTORIALS], amin=(0.5,0.5))], active=False),
    ], active=False),
    panel("InstructionPanel", [
        text("Instruction", "", [0, 80], [1000, 200], font=40),
        button("OkButton", [0, -120], [260, 100], "Go!", [bind(GC, LM, "HideInstruction"), show(LESSONS, True)]),
    ], box=(1200, 520)),
    panel("PausePanel", [
        text("Title", "Paused", [0, 200], [600, 100], font=56),
        button("ResumeButton", [0, 60], [320, 90], "Resume", [bind(GC, LM, "ResumeGame"), show(f"{C}/PausePanel", False)]),
        button("RetryButton", [0, -50], [320, 90], "Retry", [bind(GC, LM, "RetryLevel")]),
        button("MenuButton", [0, -160], [320, 90], "Main menu", [bind(GC, LM, "MainMenu")]),
    ], back="ResumeButton"),
    panel("LevelComplete", [
        text("Title", "Level complete!", [0, 180], [800, 100], font=56, color=[1, 0.85, 0.2, 1]),
        button("NextButton", [0, 20], [320, 90], "Next level", [bind(GC, LM, "NextLevel")]),
        button("MenuButton", [0, -100], [320, 90], "Main menu", [bind(GC, LM, "MainMenu")]),
    ], extra=[music("music_result")]),
    panel("FinalComplete", [
        text("Title", "The city is safe!", [0, 180], [800, 100], font=56, color=[1, 0.85, 0.2, 1]),
        text("Body", "Every level is won.", [0, 60], [800, 80], font=36),
        button("MenuButton", [0, -100], [320, 90], "Main menu", [bind(GC, LM, "MainMenu")]),
    ], extra=[music("music_result")]),
    panel("LevelFailed", [
        text("Title", "Mission failed", [0, 180], [800, 100], font=56, color=[1, 0.3, 0.3, 1]),
        button("RetryButton", [0, 20], [320, 90], "Retry", [bind(GC, LM, "RetryLevel")]),
        button("MenuButton", [0, -100], [320, 90], "Main menu", [bind(GC, LM, "MainMenu")]),
    ], extra=[music("music_result")]),
    panel("LoadingScreen", [text("Loading", "Loading...", [0, 0], [600, 100], font=48)], color=(0, 0, 0, 1), box=None),
    panel("GameExit", [
        text("Title", "Leave the mission?", [0, 120], [800, 100], font=48),
        button("YesButton", [-170, -40], [300, 90], "Yes", [bind(GC, LM, "MainMenu")]),
        button("NoButton", [170, -40], [300, 90], "No", [show(f"{C}/GameExit", False)]),
    ], box=(900, 440), back="NoButton"),
])

scene = {"entities": [
    ent("AdController", [comp("AdInitializer")]),
    ent("Main Camera", [comp("Camera", fieldOfView=60, nearClipPlane=0.3, farClipPlane=800, clearColor=[0.55, 0.7, 0.9, 1]), comp("AudioListener"),
                        comp("FollowCamera", offset=[0, 6, -8]), comp("CameraShake")],
        tag="MainCamera", position=[0, 9, -12], rotation=[30, 0, 0]),
    ent("TouchControls", [comp("TouchAxes")]),
    ent("Audio", None, [
        ent("Music", [music("music_level")]),
        ent("FX", [comp("AudioSource")]),
        ent("CountDown", [comp("AudioSource", clip="countdown", loop=True, playOnAwake=True)], active=False),
    ]),
    ent("MiniMap", None, [ent("View", [comp("MinimapView", size=80, referenceHeight=720)])]),
    ent("SoundSettings", [comp("SoundSettings")]),
    *world(), levels, spawns, game_controller, canvas,
]}
json.dump(scene, open(OUT, "w"), indent=1)

# The fighter as a template, the same as the levels' own, so tests, benchmarks and scenarios can spawn them.
fighter = melee("MeleeFighter", [0, 0, 0])
del fighter["position"]
json.dump(fighter, open(os.path.join(CONTENT, "templates", "melee_fighter.json"), "w"), indent=1)
