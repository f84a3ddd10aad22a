#include "kits/character/melee_ai_controller.h"

#include "engine/animation/animator.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/navigation_world.h"
#include "engine/physics/rigid_body.h"
#include "kits/character/character_motion.h"
#include "kits/character/third_person_controller.h"

#include <algorithm>
#include <cmath>

namespace kits {

using engine::Entity;
using engine::Vec3;

namespace {

constexpr std::string_view kPlayerTag = "Player";
// Asking for a new path costs a queued search: only when the target has moved this far.
constexpr float kRepathDistance = 0.5f;
constexpr float kReachHeight = 2.5f; // a hero this far above or below (flying) is out of reach
constexpr float kRunningSpeed = 3.f; // m/s from which a chase shows the run rather than the walk
constexpr std::string_view kIdle = "Idle", kWalk = "Walk", kRun = "Run";
// Searching every entity's tag is the cost of a level's whole frame: the heroes found are kept and
// the tags searched again only this often (or when one of those kept is gone).
constexpr float kHeroSearchInterval = 1.f;
// The sine of the turn (half a degree) too small to make when it faces its target already.
const float kNearlyFacing = std::sin(glm::radians(0.5f));

engine::NavMeshAgent* usableAgent(const engine::Behaviour& self) {
    engine::NavMeshAgent* agent = self.getComponent<engine::NavMeshAgent>();
    return agent && agent->isActiveAndEnabled() && self.services().navigation->built() ? agent : nullptr;
}

} // namespace

void MeleeAIController::onCreate() {
    m_found.reserve(4);
}

void MeleeAIController::onDisable() {
    stopMoving();
}

void MeleeAIController::takeDamage(float amount) {
    if (isDead || amount <= 0.f) return;
    currentHealth = std::max(currentHealth - amount, 0.f);
}

void MeleeAIController::stagger(float seconds) {
    if (isDead || seconds <= 0.f) return;
    m_stagger = std::max(m_stagger, seconds);
}

void MeleeAIController::onFrameTick() {
    if (!isDead) think(world().time().deltaTime()); // re-enabled while dead: stays down
}

void MeleeAIController::think(float dt) {
    const bool alive = chooseTarget();
    if (currentHealth <= 0.f) return die();
    m_cooldown = std::max(m_cooldown - dt, 0.f);
    m_stagger = std::max(m_stagger - dt, 0.f);
    if (!alive) {
        stopMoving();
        m_state = MeleeState::Idle;
        playMovement(animator(), kIdle, {kIdle, kWalk, kRun});
        return;
    }
    const Vec3 goal = target.transform().position();
    const Vec3 offset = goal - transform().position();
    const Vec3 toTarget = planar(offset);
    if (glm::length(toTarget) > attackRange) {
        chase(goal, dt);
        playMovement(animator(), chaseSpeed >= kRunningSpeed ? kRun : kWalk, {kIdle, kWalk, kRun});
        return;
    }
    // Reeling from a hit, or under a flying hero: it stands and waits rather than strikes.
    if (m_stagger > 0.f || std::abs(offset.y) > kReachHeight) {
        m_state = MeleeState::Idle;
        stopMoving();
        face(engine::normalizedOrZero(toTarget), dt);
    } else {
        strike(toTarget, dt);
    }
    playMovement(animator(), kIdle, {kIdle, kWalk, kRun});
}

// --- targets ----------------------------------------------------------------------------------------

void MeleeAIController::retarget() {
    chooseTarget();
}

bool MeleeAIController::chooseTarget() {
    if (onRetarget()) return targetAlive();
    // Keep a hero it already has while it stays alive and in sight; search the tags only otherwise.
    if (targetAlive() && glm::distance(target.transform().position(), transform().position()) <= sightRange)
        return true;
    target = findHero();
    return targetAlive();
}

Entity MeleeAIController::findHero() {
    const Vec3 at = transform().position();
    const float now = world().time().time();
    const bool stale = std::any_of(m_found.begin(), m_found.end(), [](const Entity& e) {
        return !e || !e.activeInHierarchy() || !e.compareTag(kPlayerTag);
    });
    if (stale || now >= m_nextHeroSearch) {
        world().findAllWithTag(kPlayerTag, m_found);
        m_nextHeroSearch = now + kHeroSearchInterval;
    }
    for (const Entity& e : m_found) {
        const ThirdPersonController* hero = e.getComponent<ThirdPersonController>();
        if (hero && !hero->isDead && glm::distance(e.transform().position(), at) <= sightRange) return e;
    }
    return {};
}

bool MeleeAIController::targetAlive() {
    if (!target || !target.activeInHierarchy()) return false;
    // A thousand fighters each searching the hero's many components every frame was a cost of its own.
    if (target != m_heroOf) {
        m_heroOf = target;
        m_hero = target.getComponent<ThirdPersonController>();
    }
    const ThirdPersonController* hero = m_hero.get();
    return !hero || !hero->isDead;
}

engine::Animator* MeleeAIController::animator() {
    if (!m_animator) m_animator = getComponent<engine::Animator>();
    return m_animator.get();
}

// --- moving and striking ----------------------------------------------------------------------------

void MeleeAIController::chase(const Vec3& goal, float dt) {
    m_state = MeleeState::Chase;
    if (engine::NavMeshAgent* agent = usableAgent(*this)) {
        agent->speed = chaseSpeed;
        if (agent->isStopped()) agent->resume();
        if (!m_hasDestination || glm::distance(m_destination, goal) > kRepathDistance) {
            agent->setDestination(goal);
            m_destination = goal;
            m_hasDestination = true;
        }
        return;
    }
    const Vec3 direction = engine::normalizedOrZero(planar(goal - transform().position()));
    face(direction, dt);
    if (engine::RigidBody* body = getComponent<engine::RigidBody>();
        body && services().physics->simulates()) {
        const Vec3 v = body->velocity();
        body->setVelocity({direction.x * chaseSpeed, v.y, direction.z * chaseSpeed});
        body->setAngularVelocity(Vec3(0.f));
        return;
    }
    transform().setPosition(transform().position() + direction * chaseSpeed * dt);
}

void MeleeAIController::strike(const Vec3& toTarget, float dt) {
    m_state = MeleeState::Attack;
    stopMoving();
    face(engine::normalizedOrZero(toTarget), dt);
    if (m_cooldown > 0.f) return;
    m_cooldown = attackInterval;
    playIfPresent(entity(), "Attack");
    if (ThirdPersonController* hero = target.getComponent<ThirdPersonController>())
        hero->ApplyDamage(attackDamage);
}

void MeleeAIController::face(const Vec3& direction, float dt) {
    const bool kept = m_hasFaced && transform().rotation() == m_faced;
    // Hundreds pressed round a hero the physics nudges each step would each turn by a hair every frame,
    // every turn a new pose for the physics to read back; one facing it that nearly keeps its turn.
    const float across = m_facing.x * direction.z - m_facing.z * direction.x;
    const float along = m_facing.x * direction.x + m_facing.z * direction.z;
    if (kept && along > 0.f && std::abs(across) < kNearlyFacing) return;
    const float now = kept ? m_facedYaw : transform().eulerAngles().y;
    const float yaw = turnYawToward(now, direction, turnSpeed * dt);
    if (kept && yaw == now) return;
    transform().setRotation(yawRotation(yaw));
    m_faced = transform().rotation();
    m_facedYaw = yaw;
    m_facing = yawForward(yaw);
    m_hasFaced = true;
}

void MeleeAIController::stopMoving() {
    if (engine::NavMeshAgent* agent = getComponent<engine::NavMeshAgent>(); agent && !agent->isStopped())
        agent->stop();
    if (engine::RigidBody* body = getComponent<engine::RigidBody>()) {
        const Vec3 v = body->velocity();
        body->setVelocity({0.f, std::min(v.y, 0.f), 0.f});
    }
}

void MeleeAIController::die() {
    isDead = true;
    m_state = MeleeState::Dead;
    stopMoving();
    playIfPresent(entity(), "Death");
    setEnabled(false);
}

} // namespace kits
