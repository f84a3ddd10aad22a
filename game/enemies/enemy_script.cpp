/*
 * Runs a soldier from two entry points: the frame tick, which chases and fires, and ApplyDamage,
 * which leads to death. Each tick first turns and fires on the previous tick's isInRange, then
 * measures the distance again and sets isInRange, the shared attack flag and the agent for the
 * next one. Once isdead is set the tick does nothing more, and a timed sequence takes the physics
 * off the body and removes this script.
 */
#include "game/enemies/enemy_script.h"

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/describe.h"
#include "engine/scene/scene_manager.h"
#include "game/flow/level_manager.h"
#include "game/hero/spawn_prefabs.h"
#include "kits/minimap/minimap_marker.h"
#include "kits/weapons/damage_base.h"
#include "kits/weapons/muzzle_flash.h"

namespace game {

namespace {
constexpr float kAgentSpeed = 3.f;
constexpr float kTurnRate = 20.f;
constexpr float kStripHealthScale = 100.f; // the strips' full width, whatever the starting health
constexpr double kBodyClearDelay = 4.0;
const engine::Vec3 kAimAbove{0.f, 2.f, 0.f};
} // namespace

void EnemyScript::describe(engine::Describe<EnemyScript>& d) {
    d.field("health", &EnemyScript::health)
        .field("enemy", &EnemyScript::enemy)
        .field("enemyhealtsprite", &EnemyScript::enemyhealtsprite)
        .field("myTransform", &EnemyScript::myTransform)
        .field("isdead", &EnemyScript::isdead)
        .field("players", &EnemyScript::players)
        .field("currentPlayer", &EnemyScript::currentPlayer)
        .field("bullet", &EnemyScript::bullet)
        .field("rndRange", &EnemyScript::rndRange)
        .field("shootInterval", &EnemyScript::shootInterval)
        .field("shootDuringTime", &EnemyScript::shootDuringTime)
        .field("shootRestTime", &EnemyScript::shootRestTime)
        .field("shootableDistance", &EnemyScript::shootableDistance)
        .field("lastRestTime", &EnemyScript::lastRestTime)
        .field("shootingTime", &EnemyScript::shootingTime)
        .field("lastShootTime", &EnemyScript::lastShootTime)
        .field("restFlag", &EnemyScript::restFlag)
        .field("BulletPos", &EnemyScript::BulletPos)
        .field("maxRange", &EnemyScript::maxRange)
        .field("playerPos", &EnemyScript::playerPos)
        .field("isInRange", &EnemyScript::isInRange);
    d.staticField("attack", &EnemyScript::attack);
    d.op("ApplyDamage", &EnemyScript::ApplyDamage).op("OnDeath", &EnemyScript::OnDeath);
}

void EnemyScript::onStart() {
    myTransform = entity();
    const engine::Entity strips = transform().find("enemyhealth");
    enemyhealtsprite.resize(2);
    // The enemyhealth child must exist and hold at least two children, since both strips are taken
    // by index. OnDeath hides the two together through their parent.
    enemyhealtsprite[0] = strips.transform().child(0);
    enemyhealtsprite[1] = strips.transform().child(1);
    myaudio = getComponent<engine::AudioSource>();
    BulletPos = transform().find("Turret/bulletPos");
    MyAnim = enemy.getComponent<engine::Animator>();
    // The flag is shared, so a soldier starting up takes all of them out of fire mode until one
    // within firing distance sets it again.
    attack = false;
    nav = getComponent<engine::NavMeshAgent>();
    if (engine::NavMeshAgent* agent = nav.get()) agent->speed = kAgentSpeed;
    if (players.empty()) players.resize(1);
    // The hero is read once, here, so it must have been spawned before this runs.
    players[0] = SpawnPrefabs::currentPlayer;
    play("idle_2");
}

void EnemyScript::onFrameTick(float dt) {
    if (isdead) return;
    if (players.empty()) return;
    // When the hero turns inactive, the last currentPlayer is kept as the target.
    if (players[0].activeInHierarchy()) currentPlayer = players[0];
    if (!currentPlayer) return; // no hero was spawned (logged by the spawner): nobody to chase
    const engine::Vec3 target = currentPlayer.transform().position();

    // Aim and fire on last tick's range test: the test below comes after.
    if (isInRange) {
        turnToTarget(dt);
        if (attack) burstCycle();
    }

    playerPos = target - transform().position();
    // Squared, to be compared with limits that are squared too: a shootableDistance of 80 is about
    // 8.9 m. Set either limit as the square of the metres wanted.
    const float distance2 = glm::dot(playerPos, playerPos);
    engine::NavMeshAgent* agent = nav.get();
    const bool agentOn = agent && agent->isActiveAndEnabled();
    // Written as a negation so that a distance that is not a number also counts as out of range.
    // The default maxRange of 0 keeps a soldier idle at any distance.
    if (!(distance2 < maxRange)) {
        isInRange = false;
        if (agentOn) agent->stop();
        play("idle_2");
        return;
    }
    isInRange = true;
    // This reads the flag before this soldier writes it below, so on coming into firing distance
    // the agent is stopped a tick later.
    if (!attack) {
        if (agentOn) {
            agent->resume();
            agent->setDestination(target);
        }
    } else if (agentOn) {
        agent->stop();
    }
    // Returns before the walk state is played, which would otherwise replace the super_shot state
    // that shoot started.
    if (distance2 < shootableDistance) {
        attack = true;
        return;
    }
    attack = false;
    play("walk");
}

void EnemyScript::turnToTarget(float dt) {
    engine::Transform self = transform();
    const engine::Vec3 own = self.position();
    const engine::Vec3 target = currentPlayer.transform().position();
    // Height is left out so the soldier does not tip toward a hero above or below it.
    const engine::Vec3 flat(target.x - own.x, 0.f, target.z - own.z);
    if (glm::dot(flat, flat) <= 0.f) return; // standing on the target: no way to face
    const engine::Quat wanted = engine::lookRotation(flat, self.up());
    // Turns by a share of the angle still left, 0.4 of it in a 0.02 s tick, so the turn is quick
    // at first and eases in.
    self.setRotation(engine::slerp(self.rotation(), wanted, dt * kTurnRate));
}

// Alternates bursts and rests by game time. With the defaults, a burst begun at 10 s fires at once
// and again just after 10.5 s, rests just after 11 s and starts over just after 13 s. The rest
// test comes before the firing test, so the tick that ends a burst fires nothing. The clocks do
// not move while the soldier is out of range; a long absence in mid-burst therefore begins with a
// rest.
void EnemyScript::burstCycle() {
    const float now = world().time().time();
    if (restFlag && now - lastRestTime > shootRestTime) {
        restFlag = false;
        shootingTime = now;
    } else if (!restFlag && now - shootingTime > shootDuringTime) {
        restFlag = true;
        lastRestTime = now;
    }
    if (!restFlag && now - lastShootTime > shootInterval) {
        lastShootTime = now;
        shoot();
    }
}

void EnemyScript::shoot() {
    play("super_shot");
    const engine::Vec3 muzzle = BulletPos.transform().position();
    const engine::Vec3 target = currentPlayer.transform().position() + kAimAbove;
    // The scatter is added in metres at the aim point, up to rndRange each way, so the same value
    // spreads shots by a wider angle when the hero is near.
    const engine::Vec3 direction = target - muzzle + services().random.insideUnitSphere() * rndRange;
    const engine::Entity round =
        world().scenes().spawn(bullet, muzzle, engine::lookRotation(direction, engine::kUp));
    // The round's start-up switches off its collisions with whoever fired it: a soldier turning toward
    // the hero may shoot across its own body.
    if (auto* damage = round.getComponent<kits::DamageBase>()) damage->owner = entity();
    if (auto* flash = BulletPos.getComponent<kits::MuzzleFlash>()) flash->Fire();
}

void EnemyScript::ApplyDamage(int damage) {
    // Played first, so that on a killing hit the die_knees state from OnDeath is the last one
    // asked for.
    play("get_damage");
    health -= static_cast<float>(damage);
    for (const engine::Entity& strip : enemyhealtsprite)
        strip.transform().setLocalScale({health / kStripHealthScale, 0.95f, 1.f});
    if (health <= 0.f && !isdead) {
        // Set before OnDeath so that further damage to the body cannot count the objective down
        // twice.
        isdead = true;
        OnDeath();
    }
}

void EnemyScript::OnDeath() {
    if (LevelManager* manager = world().findFirst<LevelManager>()) {
        // Counted down before the check, so that the check runs on the new number.
        --manager->Objectives;
        manager->OnLevelCheck();
    }
    services().log->write("Here ending");
    if (engine::AudioSource* audio = myaudio.get()) audio->play();
    if (!enemyhealtsprite.empty()) enemyhealtsprite[0].transform().parent().setActive(false);
    if (auto* marker = getComponent<kits::MinimapMarker>()) marker->remove(true);
    // A body does not walk on: the agent would otherwise carry it to its last destination.
    if (engine::NavMeshAgent* agent = nav.get(); agent && agent->isActiveAndEnabled()) agent->stop();
    play("die_knees");
    startSequence(DestroyGameObjectWait());
}

engine::Sequence EnemyScript::DestroyGameObjectWait() {
    co_await engine::wait(kBodyClearDelay);
    // The rigid body goes before the colliders: one moved by gravity would sink through the ground
    // once its shapes were off. The script removes itself last and leaves the entity in the scene.
    if (auto* body = getComponent<engine::RigidBody>()) world().remove(*body);
    std::vector<engine::Collider*> shapes;
    entity().getComponentsInChildren(shapes);
    for (engine::Collider* shape : shapes)
        if (shape->enabled()) shape->setEnabled(false);
    world().remove(*this);
}

void EnemyScript::play(const char* state) {
    if (engine::Animator* animator = MyAnim.get()) animator->play(state);
}

} // namespace game
