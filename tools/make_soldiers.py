# The infantry soldier ("PatrolBot") and its round, shared by the template files and the scene generators.
# Run: python3 tools/make_soldiers.py (writes content/templates/patrol_bot.json and bullet_enemy.json)
import json
import os

from scene_builder import CONTENT, comp, ent

def _step(t): return {"time": t, "operation": "PlayOneShot", "argument": "footstep"}

def soldier(root, position=None, rotation=None, health=100, max_range=900, name="PatrolBot"):
    """A soldier entity; `root` is its own path in the file it goes in (its animator sits on it)."""
    strip = lambda n, z: ent(n, [comp("MeshRenderer", mesh="box", color=[0.9, 0.15, 0.1, 1], size=[1, 0.12, 0.03])], position=[0, 0, z])
    kw = {}
    if position is not None: kw["position"] = position
    if rotation is not None: kw["rotation"] = rotation
    return ent(name, [
        comp("EnemyScript", health=health, enemy=root, bullet="bullet_enemy", maxRange=max_range),
        comp("NavMeshAgent", speed=3, radius=0.4, height=1.8),
        comp("AudioSource", clip="enemy_death", playOnAwake=False, spatialBlend=1, minDistance=3, maxDistance=60),
        comp("Rigidbody", isKinematic=True, useGravity=False, mass=80),
        comp("CapsuleCollider", radius=0.4, height=1.8, center=[0, 0.9, 0]),
        comp("MinimapMarker", color=[1, 0.55, 0.1, 1]),
        comp("Animator", model="soldier", defaultState="idle_2", states=[
            dict(name="idle_2", clip="idle", loop=True),
            dict(name="walk", clip="walk", loop=True, events=[_step(0.1), _step(0.5)]),
            dict(name="super_shot", clip="shoot"),
            dict(name="get_damage", clip="hit"),
            dict(name="die_knees", clip="death"),
        ]),
    ], [
        # Three first children deep: the wrap the hero's web shows on a soldier it touches.
        ent("Web", None, [ent("Wrap", None, [ent("Net", [comp("MeshRenderer", mesh="sphere", color=[0.95, 0.95, 0.95, 0.7], size=[1.1, 1.9, 1.1])],
                                                 position=[0, 0.95, 0], active=False)])]),
        ent("enemyhealth", None, [strip("Front", -0.02), strip("Back", 0.02)], position=[0, 2.25, 0]),
        ent("Turret", None, [ent("bulletPos", position=[0, 0, 0.45])], position=[0.15, 1.35, 0.2]),
        ent("Body", [comp("SkinnedMeshRenderer", model="soldier")]),
    ], **kw)

def bullet():
    return ent("bullet_enemy", [
        comp("EnemyBullet", speed=40, lifeTime=1.5, damage=5),
        comp("Rigidbody", isKinematic=True, useGravity=False, mass=0.05),
        comp("SphereCollider", radius=0.5, isTrigger=True),
        comp("MeshRenderer", mesh="box", color=[1, 0.85, 0.3, 1], material="tracer", size=[0.06, 0.06, 0.9]),
    ], tag="bullet")

if __name__ == "__main__":
    for file, data in (("patrol_bot.json", soldier("/PatrolBot")), ("bullet_enemy.json", bullet())):
        json.dump(data, open(os.path.join(CONTENT, "templates", file), "w"), indent=2)
