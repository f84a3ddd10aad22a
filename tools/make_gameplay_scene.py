# Writes content/scenes/gameplay.json: the gameplay scene, generated so its many panels and buttons stay
# consistent. Run: python3 tools/make_gameplay_scene.py
import json
import os

from scene_builder import CONTENT, bind, comp, ent, rect, show
from make_soldiers import soldier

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

def text(name, value, pos, size, amin=(0.5,0.5), font=32, color=None):
    f = dict(text=value, fontSize=font, alignment="middleCenter")
    if color: f["color"] = color
    return ent(name, [rect(amin, amin, pos, size), comp("Text", **f)])

GC = "/GameController"
LM = "LevelManager"
C = "/Canvas"

def sound(t, clip): return {"time": t, "operation": "PlayOneShot", "argument": clip}
def step(t): return sound(t, "footstep")

def melee(name, pos, delayed=False, active=True):
    ai = comp("MeleeEnemyAI", maxHealth=100, currentHealth=100, attackDamage=10, attackRange=1.8, chaseSpeed=2.5, sightRange=25)
    extra = []
    if delayed:
        ai["enabled"] = False
        extra = [comp("ActiveScripts")]
    return ent(name, [ai] + extra + [
        comp("CapsuleCollider", radius=0.4, height=1.8, center=[0, 0.9, 0]),
        comp("NavMeshAgent", speed=2.5, radius=0.4, height=1.8),
        comp("MinimapMarker", color=[1, 0.2, 0.2, 1]),
        comp("AudioSource", spatialBlend=1, minDistance=3, maxDistance=60),
        comp("Animator", model="melee_fighter", defaultState="Idle", states=[
            dict(name="Idle", clip="idle", loop=True), dict(name="Walk", clip="walk", loop=True, events=[step(0.1), step(0.5)]),
            dict(name="Run", clip="run", loop=True, events=[step(0.1), step(0.4)]), dict(name="Attack", clip="punch", events=[sound(0.15, "hit")]),
            dict(name="Kick", clip="kick", events=[sound(0.2, "hit")]), dict(name="Hit", clip="hit"),
            dict(name="Death", clip="death", events=[sound(0.0, "enemy_death")])]),
    ], [ent("Head"), ent("Chest", position=[0, 1.2, 0]),
        ent("Body", [comp("SkinnedMeshRenderer", model="melee_fighter")])],
       tag="Enemy", position=pos, **({} if active else {"active": False}))

import random
def city():
    # Blocks of buildings around the open square the fights happen in; static boxes, so the navigation
    # mesh routes the fighters around them.
    rnd = random.Random(7)
    kids = []
    palette = [[0.62,0.6,0.58,1],[0.55,0.58,0.66,1],[0.7,0.64,0.55,1],[0.5,0.46,0.5,1],[0.66,0.68,0.7,1]]
    n = 0
    for gx in range(-4, 5):
        for gz in range(-3, 6):
            if abs(gx) <= 1 and -1 <= gz <= 2: continue  # the square
            w = rnd.uniform(6, 9); d = rnd.uniform(6, 9); h = rnd.uniform(8, 30)
            x = gx * 14 + rnd.uniform(-1.5, 1.5); z = gz * 14 + rnd.uniform(-1.5, 1.5)
            n += 1
            kids.append(ent(f"Building{n}", [comp("BoxCollider", size=[round(w,2), round(h,2), round(d,2)]),
                                             comp("MeshRenderer", mesh="box", color=rnd.choice(palette), size=[round(w,2), round(h,2), round(d,2)])],
                            position=[round(x,2), round(h/2,2), round(z,2)]))
    return ent("City", None, kids)

TUT = "/Canvas/Tutorial"
levels = ent("Levels", None, [
    # The tutorial starts when the briefing is dismissed, and its fighter comes in with the last lesson.
    ent("Level1", None, [
        melee("MeleeEnemy1", [0, 0, 9], delayed=True, active=False),
        ent("Tutorial", [comp("GameTutorial", MsgPanel=TUT, Instruction=[f"{TUT}/Message1", f"{TUT}/Message2", f"{TUT}/Message3"]),
                         comp("TutorialStepOnButton", tutorial="/Levels/Level1/Tutorial", buttonName="Punch", step=1)], active=False),
    ], active=False),
    ent("Level2", None, [melee("MeleeEnemy1", [4, 0, 8]), melee("MeleeEnemy2", [-4, 0, 9])], active=False),
    ent("Level3", None, [melee("MeleeEnemy1", [3, 0, 10]), melee("MeleeEnemy2", [-3, 0, 10]), melee("MeleeEnemy3", [0, 0, 14])], active=False),
    ent("Level4", None, [melee("MeleeEnemy1", [5, 0, 12]), melee("MeleeEnemy2", [-5, 0, 12]), melee("MeleeEnemy3", [0, 0, 16]), melee("MeleeEnemy4", [8, 0, 18])], active=False),
])
# Infantry squads per level: (x, z) of each soldier. Each soldier sits under a squad entity of its own so
# its animator reference (its own path) names it alone.
SOLDIERS = {2: [(0, 16)], 3: [(6, 18), (-6, 18)], 4: [(0, 22), (10, 20), (-10, 20)]}

def add_soldiers(levels, objectives):
    for n, places in SOLDIERS.items():
        level_ent = levels["children"][n - 1]
        for k, (x, z) in enumerate(places, 1):
            squad = f"Squad{k}"
            root = f"/Levels/Level{n}/{squad}/PatrolBot"
            level_ent["children"].append(ent(squad, None, [soldier(root, rotation=[0, 180, 0])], position=[x, 0, z]))
        objectives[n] += len(places)

OBJECTIVES = {1: 1, 2: 2, 3: 3, 4: 4}
add_soldiers(levels, OBJECTIVES)

spawns = ent("SpawnPoints", None, [
    ent("Spawn1", position=[0, 0, 0]), ent("Spawn2", position=[0, 0, 0]), ent("Spawn3", position=[0, 0, 2]), ent("Spawn4", position=[2, 0, 0], rotation=[0, 15, 0]),
])

def level(n, objective, timed, time, instruction):
    return {"LevelObject": f"/Levels/Level{n}", "SpawnPoint": f"/SpawnPoints/Spawn{n}", "Objective": objective,
            "isTimeBased": timed, "LevelTime": time, "Instruction": instruction}

game_controller = ent("GameController", [
    comp("SpawnPrefabs",
         players=["HeroWeb", "HeroFlyer", "HeroSpeedster"],
         groundBlast="GroundBlast", fire="Fire", redLine="Beam", shurikenPrefab="Web", flashMagicPrefab="SpeedTrail",
         flyMagic=f"{C}/HUD/FlyButton", batmanMagic=f"{C}/HUD/WebButton", flashMagic=f"{C}/HUD/SpeedButton",
         webCount=5, webCountText=f"{C}/HUD/WebButton/Count"),
    comp(LM,
         Game_Elements={"LevelComplete": f"{C}/LevelComplete", "FinalComplete": f"{C}/FinalComplete",
                        "LevelFailed": f"{C}/LevelFailed", "GameExit": f"{C}/GameExit",
                        "Instruction_Panel": f"{C}/InstructionPanel", "LoadingScreen": f"{C}/LoadingScreen",
                        "Timer": f"{C}/Timer", "Timer_txt": f"{C}/Timer/TimerText",
                        "InstructionText": f"{C}/InstructionPanel/Instruction"},
         SFX_Elements={"Background_SFX": "/Audio/Music", "FXAudioSource": "/Audio/FX",
                       "LevelCompleteSFX": "level_complete", "LevelFailedSFX": "level_failed",
                       "CoundDownSFX": "/Audio/CountDown"},
         Levels=[level(1, OBJECTIVES[1], False, 0, "Training: learn to punch and fly, then defeat the fighter."),
                 level(2, OBJECTIVES[2], False, 0, "Defeat the two street fighters and the soldier."),
                 level(3, OBJECTIVES[3], True, 90, "Three fighters and two soldiers, ninety seconds."),
                 level(4, OBJECTIVES[4], False, 0, "Clear the harbour of every fighter and soldier.")],
         miniMap="/MiniMap"),
])

hud = ent("HUD", [rect((0,0),(1,1))], [
    button("FlyButton", [-120, 140], [150, 90], "Fly", [bind(GC, "SpawnPrefabs", "Magic", 1), bind("/Audio/FX", "AudioSource", "PlayOneShot", "flight_start"),
                                                        bind("/Levels/Level1/Tutorial", "GameTutorial", "ShowInstruction", 2)], amin=(1,0)),
    button("WebButton", [-290, 140], [150, 90], "Web", [bind(GC, "SpawnPrefabs", "Magic", 2)], amin=(1,0), active=False,
           children=[text("Count", "0", [50, 30], [60, 40], amin=(0.5,0.5), font=22)]),
    button("SpeedButton", [-460, 140], [150, 90], "Speed", [bind(GC, "SpawnPrefabs", "Magic", 3)], amin=(1,0)),
    button("NormalTimeButton", [-460, 260], [150, 70], "Normal", [bind(GC, "SpawnPrefabs", "NormalTimeScale")], amin=(1,0)),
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
        ent("Message1", [rect((0,0),(1,1)), comp("Text", text="Tap PUNCH to throw a punch.", fontSize=34, alignment="middleCenter")], active=False),
        ent("Message2", [rect((0,0),(1,1)), comp("Text", text="Tap FLY to take off, then tap the ground to fire your beam.", fontSize=30, alignment="middleCenter")], active=False),
        ent("Message3", [rect((0,0),(1,1)), comp("Text", text="Now defeat the fighter!", fontSize=34, alignment="middleCenter"),
                         comp("ActivateWith", targets=["/Levels/Level1/MeleeEnemy1"])],
            [button("OkButton", [380, 0], [120, 80], "OK", [bind("/Levels/Level1/Tutorial", "GameTutorial", "ShowInstruction", 3)], amin=(0.5,0.5))], active=False),
    ], active=False),
    panel("InstructionPanel", [
        text("Instruction", "", [0, 80], [1000, 200], font=40),
        button("OkButton", [0, -120], [260, 100], "Go!", [bind(GC, LM, "HideInstruction"), show("/Levels/Level1/Tutorial", True)]),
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
                        comp("FollowCamera", offset=[0, 6, -8])],
        tag="MainCamera", position=[0, 9, -12], rotation=[30, 0, 0]),
    ent("Sun", [comp("Light", type="directional", intensity=1.1, color=[1, 0.96, 0.88, 1])], rotation=[50, -30, 0]),
    ent("Environment", [comp("RenderSettings", fog=True, fogColor=[0.7, 0.78, 0.88, 1], skyColor=[0.45, 0.62, 0.9, 1], skyHorizonColor=[0.8, 0.86, 0.94, 1])]),
    ent("Ground", [comp("PlaneCollider", size=[200, 200]), comp("MeshRenderer", mesh="plane", color=[0.35, 0.37, 0.4, 1], size=[200, 1, 200])]),
    ent("TouchControls", [comp("TouchAxes")]),
    ent("Audio", None, [
        ent("Music", [music("music_level")]),
        ent("FX", [comp("AudioSource")]),
        ent("CountDown", [comp("AudioSource", clip="countdown", loop=True, playOnAwake=True)], active=False),
    ]),
    ent("MiniMap", None, [ent("View", [comp("MinimapView", size=80, referenceHeight=720)])]),
    ent("SoundSettings", [comp("SoundSettings")]),
    city(), levels, spawns, game_controller, canvas,
]}
json.dump(scene, open(OUT, "w"), indent=1)
