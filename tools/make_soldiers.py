# The infantry soldier ("PatrolBot") and its round, shared by the template files and the scene generators.
# Run: python3 tools/make_soldiers.py (writes content/templates/patrol_bot.json, bullet_enemy.json and
# bullet_minirocket.json)
import json
import os

from scene_builder import CONTENT, comp, ent

def _step(t): return {"time": t, "operation": "PlayOneShot", "argument": "footstep"}

def soldier(root, position=None, rotation=None, health=100, max_range=900, name="PatrolBot"):
    """A soldier entity; `root` is its own path in the file it goes in (its animator sits on it)."""
    # A strip's origin is its right end, so scaling it to the health left shortens it toward the soldier's
    # right: seen from the front (where the hero stands), a bar that empties to the right.
    strip = lambda n, z: ent(n, None, [ent("Bar", [comp("MeshRenderer", mesh="box", color=[0.9, 0.15, 0.1, 1], size=[1, 0.12, 0.03])],
                                           position=[-0.5, 0, 0])], position=[0.5, 0, z])
    kw = {}
    if position is not None: kw["position"] = position
    if rotation is not None: kw["rotation"] = rotation
    return ent(name, [
        comp("EnemyScript", health=health, enemy=root, bullet="bullet_enemy", maxRange=max_range),
        # Stops two metres short of where it is sent, so chasing the hero never shoves it along.
        comp("NavMeshAgent", speed=3, radius=0.4, height=1.8, stoppingDistance=2),
        comp("AudioSource", clip="enemy_death", playOnAwake=False, spatialBlend=1, minDistance=3, maxDistance=60),
        comp("Rigidbody", isKinematic=True, useGravity=False, mass=80),
        comp("CapsuleCollider", radius=0.4, height=1.8, center=[0, 0.9, 0]),
        comp("MinimapMarker", color=[1, 0.55, 0.1, 1]),
        # A hit flashes the model white, shifts it back and sparks; "get_damage" and the death clip are its own.
        comp("HitFeedback", spark="Spark", hitSound="hit", sparkHeight=1.3, knockback=0.15),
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
        # Children 0 and 1 are the two strips (front and back); a dark full-length bar between them shows
        # how much is gone.
        ent("enemyhealth", None, [strip("Front", -0.02), strip("Back", 0.02),
                                  ent("Empty", [comp("MeshRenderer", mesh="box", color=[0.08, 0.08, 0.1, 0.85], size=[1.04, 0.16, 0.02])])],
            position=[0, 2.25, 0]),
        ent("Turret", None, [ent("bulletPos", position=[0, 0, 0.45])], position=[0.15, 1.35, 0.2]),
        ent("Body", [comp("SkinnedMeshRenderer", model="soldier")]),
    ], **kw)

def muzzle(root, report, rocket):
    """The muzzle point: a flash shown for a moment and the report played at each shot."""
    flash_size, flash_color = ([0.5, 0.5, 0.7] if rocket else [0.3, 0.3, 0.45]), [1, 0.9, 0.55, 0.95]
    return ent("bulletPos", [
        comp("MuzzleFlash", flash=f"{root}/Turret/bulletPos/Flash", flashTime=0.07, report=report),
        comp("AudioSource", playOnAwake=False, spatialBlend=1, minDistance=4, maxDistance=80),
    ], [ent("Flash", [
        comp("MeshRenderer", mesh="sphere", color=flash_color, material="glow", size=flash_size),
        comp("Light", type="point", color=[1, 0.75, 0.35], intensity=4, range=6),
    ], position=[0, 0, 0.1], active=False)], position=[0, 0, 0.45])


def armed(s, root, bullet="bullet_enemy", report="gunshot", fire=None):
    """Arms a soldier entity (`root` its own path): its round, the muzzle under "Turret" (flash and report), and for
    a rocket soldier the tube on its shoulder; `fire` overrides EnemyScript's burst fields (a rocket soldier fires
    one slow round from farther off)."""
    script = next(c for c in s["components"] if c["type"] == "EnemyScript")
    script["fields"].update(bullet=bullet, **(fire or {}))
    rocket = bullet == "bullet_minirocket"
    turret = next(c for c in s["children"] if c["name"] == "Turret")
    turret["children"] = [muzzle(root, report, rocket)]
    if rocket:  # the tube, its mouth at the muzzle
        turret["children"].append(ent("Launcher", [comp("MeshRenderer", mesh="capsule", color=[0.3, 0.33, 0.26, 1],
                                                        size=[0.2, 0.2, 1.1])], position=[0, 0, 0.0]))
    return s


def bullet():
    """The soldiers' round: a streak of light the damage model carries. On the hero it takes the fixed 5."""
    return ent("bullet_enemy", [
        comp("Rigidbody", mass=0.05, useGravity=False, freezeRotation=False),
        comp("SphereCollider", radius=0.12),
        comp("MeshRenderer", mesh="box", color=[1, 0.8, 0.3, 1], material="tracer", size=[0.07, 0.07, 1.4]),
        comp("DamageShoot", damageAmount=10, impactEffect="Spark", effectLifetime=0.5, waterImpactEffect="WaterSplash"),
        # 2000 x the 0.02 s step: 40 m/s, gone in the air after 1.5 s.
        comp("MoverMissile", Speed=2000, SpeedMax=2000, Noise=[0, 0, 0], LifeTime=2),
    ], tag="bullet")


def minirocket():
    """The rocket soldier's round: slow, explosive, with a smoke trail. On the hero it takes the fixed 5 and
    never blasts; anywhere else it blows up with area damage and a push."""
    return ent("bullet_minirocket", [
        comp("Rigidbody", mass=0.1, useGravity=False, freezeRotation=False),
        comp("CapsuleCollider", radius=0.15, height=0.8, direction="Z"),
        comp("MeshRenderer", mesh="capsule", color=[0.35, 0.38, 0.3, 1], size=[0.22, 0.22, 0.8]),
        comp("DamageShoot", Explosive=True, ExplosionRadius=6, ExplosionForce=900, damageAmount=30,
             impactEffect="Explosion", effectLifetime=3, waterImpactEffect="WaterSplash"),
        comp("MoverMissile", Speed=1100, SpeedMax=1100, Noise=[0.4, 0.4, 0.4], LifeTime=3),
    ], [ent("Exhaust", [comp("MeshRenderer", mesh="sphere", color=[1, 0.7, 0.3, 1], material="glow", size=[0.2, 0.2, 0.3])],
            position=[0, 0, -0.45]),
        ent("Trail", [comp("ParticleSystem", rate=70, lifetime=1.0, startSpeed=0.4, startSize=0.5, spread=0.25,
                           startColor=[0.8, 0.8, 0.78, 0.6], maxParticles=120)], position=[0, 0, -0.5])],
        tag="missile")


if __name__ == "__main__":
    for file, data in (("patrol_bot.json", armed(soldier("/PatrolBot"), "/PatrolBot")), ("bullet_enemy.json", bullet()),
                       ("bullet_minirocket.json", minirocket())):
        json.dump(data, open(os.path.join(CONTENT, "templates", file), "w"), indent=2)
