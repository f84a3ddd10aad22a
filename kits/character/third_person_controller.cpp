/*
 * Drives the player's character: each frame it settles death, reads buttons, turns and moves,
 * lands a pending strike and then picks the movement animation. Movement goes through the rigid
 * body while physics simulates, otherwise through the transform with its own gravity, and both
 * paths share findGround and m_grounded. Jump, Punch and Kick only record a request that later
 * steps of the frame carry out. Damage likewise just lowers health, and the next frame tick turns
 * zero health into death. m_yaw is the heading that movement, aiming and strikes all work from.
 */
#include "kits/character/third_person_controller.h"

#include "engine/core/world.h"
#include "engine/physics/rigid_body.h"
#include "kits/character/character_motion.h"
#include "kits/character/melee_ai_controller.h"

#include <algorithm>

namespace kits {

using engine::Entity;
using engine::Key;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr std::string_view kCameraTag = "MainCamera";
constexpr std::string_view kEnemyTag = "Enemy";
constexpr float kDeadZone = 0.05f;
constexpr float kProbeLift = 0.5f;       // ground rays start this far above the feet
constexpr float kGroundTolerance = 0.1f; // a body this close above the ground stands on it
constexpr float kGroundSnap = 0.3f;      // walking down a slope or a step stays on the ground
constexpr float kLandingSpeed = 0.5f;    // a body rising faster than this is not standing
constexpr float kStrikeHeight = 2.f;     // a target this far above or below is out of reach
constexpr float kStillSpeed = 0.1f;      // m/s below which the hero stands
constexpr std::string_view kIdle = "Idle", kWalk = "Walk", kRun = "Run", kHit = "Hit";

bool held(const engine::Input& in, std::string_view button, Key key) {
    return in.button(button) || in.key(key);
}
bool pressed(const engine::Input& in, std::string_view button, Key key) {
    return in.buttonDown(button) || in.keyDown(key);
}

} // namespace

void ThirdPersonController::onCreate() {
    onWake();
    // The cap comes after onWake, so a maxHealth changed there is the one that counts.
    currentHealth = std::min(currentHealth, maxHealth);
    m_hits.reserve(8);
    m_found.reserve(16);
}

void ThirdPersonController::onStart() {
    m_yaw = transform().eulerAngles().y;
    // Stands in for the floor in findGround when physics does not simulate.
    m_restHeight = transform().position().y;
}

void ThirdPersonController::onEnable() {
    m_resetMovement = true; // back from a flight or a cut scene: whatever it played is over
}

void ThirdPersonController::onDisable() {
    stopMoving();
}

void ThirdPersonController::stopMoving() {
    m_moveVelocity = Vec3(0.f);
    engine::RigidBody* body = getComponent<engine::RigidBody>();
    if (!body) return;
    const Vec3 v = body->velocity();
    // Falling continues but a rise is cut: a vertical speed of 4 becomes 0, while -3 stays -3.
    body->setVelocity({0.f, std::min(v.y, 0.f), 0.f});
}

// --- operations -------------------------------------------------------------------------------------

void ThirdPersonController::Punch() {
    startStrike(punchDamage, "Punch");
}

void ThirdPersonController::Kick() {
    startStrike(kickDamage, "Kick");
}

void ThirdPersonController::Jump() {
    // The next move consumes this, and the frame clears it even in the air, so an early press is
    // not saved for the landing.
    if (!isDead) m_jumpRequested = true;
}

void ThirdPersonController::ApplyDamage(float amount) {
    if (isDead || amount <= 0.f) return;
    currentHealth = std::max(currentHealth - amount, 0.f);
    // A strike keeps its swing; while the controller is off (a flight) the power owns the animation.
    if (currentHealth > 0.f && !m_strikePending && isActiveAndEnabled()) playIfPresent(entity(), kHit);
}

// --- the frame --------------------------------------------------------------------------------------

void ThirdPersonController::onFrameTick() {
    // The hook runs while isDead is still false, and die() follows whatever the hook does.
    if (!isDead && currentHealth <= 0.f) {
        onHealthDepleted();
        die();
    }
    if (isDead) return;
    const float dt = world().time().deltaTime();
    // Buttons come before the turn, because a strike may swing m_yaw to an enemy and the stick
    // then turns on from there. A strike begun here also has this frame's time taken off its delay
    // below.
    readButtons();
    const Vec3 move = moveInput();
    m_yaw = turnYawToward(m_yaw, move, turnSpeed * dt);
    transform().setRotation(yawRotation(m_yaw));
    const bool running = held(services().input, runButton, Key::Shift);
    m_moveVelocity = move * (running ? runSpeed : walkSpeed);
    engine::RigidBody* body = getComponent<engine::RigidBody>();
    if (body && services().physics->simulates())
        moveBody(*body, m_moveVelocity);
    else
        moveTransform(m_moveVelocity, dt);
    m_jumpRequested = false;
    resolveStrike(dt);
    const float speed = glm::length(m_moveVelocity);
    const std::string_view movement = speed < kStillSpeed ? kIdle : running ? kRun : kWalk;
    // The reset flag forces out a leftover action once after enabling; on other frames a punch or
    // hit plays to its end.
    playMovement(entity(), movement, {kIdle, kWalk, kRun}, m_resetMovement);
    m_resetMovement = false;
}

void ThirdPersonController::readButtons() {
    const engine::Input& in = services().input;
    if (pressed(in, jumpButton, Key::Space)) Jump();
    if (in.buttonDown(punchButton)) Punch();
    if (in.buttonDown(kickButton)) Kick();
}

Vec3 ThirdPersonController::moveInput() {
    const engine::Input& in = services().input;
    Vec2 stick{in.axis(moveAxisX), in.axis(moveAxisY)};
    const float length = glm::length(stick);
    if (length < kDeadZone) return Vec3(0.f);
    // Only longer input is scaled, so a diagonal (1, 1) becomes about (0.71, 0.71) and is no
    // faster, while a half tilt still gives half speed.
    if (length > 1.f) stick /= length;
    const Entity camera = mainCamera();
    const float cameraYaw = camera ? camera.transform().eulerAngles().y : 0.f;
    const Vec3 forward = yawForward(cameraYaw);
    // The operand order matters: swapped, left and right would be mirrored.
    const Vec3 right = glm::cross(engine::kUp, forward);
    return right * stick.x + forward * stick.y;
}

Entity ThirdPersonController::mainCamera() {
    // The tag search runs again only once the kept camera is gone, inactive or retagged.
    if (!m_camera || !m_camera.activeInHierarchy() || !m_camera.compareTag(kCameraTag))
        m_camera = world().findWithTag(kCameraTag);
    return m_camera;
}

void ThirdPersonController::moveBody(engine::RigidBody& body, const Vec3& planarVelocity) {
    Vec3 v = body.velocity();
    const Vec3 feet = transform().position();
    float groundY = 0.f;
    // The ray runs from 0.5 above the feet to 0.1 below them. The speed test comes first, so a
    // body still rising from a jump is not grounded again and cannot jump twice.
    m_grounded = v.y <= kLandingSpeed &&
                 findGround(feet + engine::kUp * kProbeLift, feet.y - kGroundTolerance, groundY);
    v.x = planarVelocity.x;
    v.z = planarVelocity.z;
    if (m_jumpRequested && m_grounded) {
        v.y = jumpSpeed;
        m_grounded = false;
    }
    body.setVelocity(v);
    body.setAngularVelocity(Vec3(0.f)); // upright: only the controller turns it
}

void ThirdPersonController::moveTransform(const Vec3& planarVelocity, float dt) {
    const Vec3 from = transform().position();
    Vec3 to = from + planarVelocity * dt;
    // m_grounded still holds the previous frame's result here. Gravity is then taken off even when
    // standing, which leaves the speed at or below zero so that the ground is probed again.
    if (m_grounded && m_jumpRequested)
        m_verticalSpeed = jumpSpeed;
    else if (m_grounded)
        m_verticalSpeed = 0.f;
    m_verticalSpeed -= gravity * dt;
    to.y += m_verticalSpeed * dt;
    // The ray covers the whole drop of this frame, so a fast fall cannot pass through the ground.
    const float snap = m_grounded ? kGroundSnap : 0.f;
    // Standing at height 2 and sinking to 1.99, the ray spans 2.5 down to 1.69: ground at 1.8
    // pulls the feet down and a step at 2.4 lifts them. In the air the ray ends at 1.99, so there
    // is no early snap.
    const Vec3 top{to.x, std::max(from.y, to.y) + kProbeLift, to.z};
    float groundY = 0.f;
    m_grounded = m_verticalSpeed <= 0.f && findGround(top, to.y - snap, groundY);
    if (m_grounded) {
        to.y = groundY;
        m_verticalSpeed = 0.f;
    }
    transform().setPosition(to);
}

bool ThirdPersonController::findGround(const Vec3& top, float bottomY, float& groundY) {
    engine::PhysicsQueries& physics = *services().physics;
    if (!physics.simulates()) { // no world to stand on: the floor is where the character was placed
        groundY = m_restHeight;
        return bottomY <= m_restHeight && top.y >= m_restHeight;
    }
    physics.raycastAll(top, -engine::kUp, std::max(top.y - bottomY, 0.f), engine::kAllLayers, m_hits);
    // The first hit that is not the character's own is taken as the ground, which relies on m_hits
    // being ordered from the top down. groundY is left untouched when nothing is found.
    for (const engine::RaycastHit& hit : m_hits) {
        if (hit.entity.transform().isChildOf(entity())) continue; // its own shapes
        groundY = hit.point.y;
        return true;
    }
    return false;
}

// --- strikes ----------------------------------------------------------------------------------------

void ThirdPersonController::startStrike(float damage, std::string_view state) {
    // One strike at a time: a second request is dropped, not queued, until the first has landed.
    if (isDead || m_strikePending || !isActiveAndEnabled()) return;
    faceNearestEnemy();
    playIfPresent(entity(), state);
    m_strikePending = true;
    m_strikeTimer = strikeDelay;
    m_strikeDamage = damage;
}

void ThirdPersonController::resolveStrike(float dt) {
    if (!m_strikePending) return;
    // With a delay of 0.5 and frames of 0.25, the strike lands on the second countdown. Targets
    // are measured then, not when the swing began.
    m_strikeTimer -= dt;
    if (m_strikeTimer > 0.f) return;
    m_strikePending = false;
    hitInFront(m_strikeDamage);
}

void ThirdPersonController::faceNearestEnemy() {
    // On a phone the stick is too coarse to line a punch up; turn to the closest fighter instead.
    const Vec3 origin = transform().position();
    float best = aimAssistRange;
    world().findAllWithTag(kEnemyTag, m_found);
    for (const Entity& e : m_found) {
        const MeleeAIController* enemy = e.getComponent<MeleeAIController>();
        if (!enemy || enemy->isDead) continue;
        const Vec3 flat = planar(e.transform().position() - origin);
        const float distance = glm::length(flat);
        // best shrinks with each closer enemy, so the last yaw written belongs to the nearest. An
        // enemy at almost the same spot gives no direction and is passed over.
        if (distance >= best || distance < 1e-3f) continue;
        best = distance;
        m_yaw = glm::degrees(std::atan2(flat.x, flat.z));
    }
    // This turn is immediate, not limited by turnSpeed.
    transform().setRotation(yawRotation(m_yaw));
}

void ThirdPersonController::hitInFront(float damage) {
    const Vec3 origin = transform().position();
    const Vec3 forward = yawForward(m_yaw);
    world().findAllWithTag(kEnemyTag, m_found);
    for (const Entity& e : m_found) {
        MeleeAIController* enemy = e.getComponent<MeleeAIController>();
        if (!enemy || enemy->isDead) continue;
        const Vec3 offset = e.transform().position() - origin;
        const Vec3 flat = planar(offset);
        // The struck area is a box, not a cone. Facing +z, an enemy at (0.5, 0, 1) has along 1 and
        // across 0.5, and one behind has a negative along and is missed. Every living enemy inside
        // takes the full damage.
        const float along = glm::dot(flat, forward);
        const float across = glm::length(flat - forward * along);
        if (along >= 0.f && along <= attackReach && across <= attackRadius &&
            std::abs(offset.y) <= kStrikeHeight)
            enemy->takeDamage(damage);
    }
}

// --- death ------------------------------------------------------------------------------------------

void ThirdPersonController::die() {
    // From here on frames return early and new strikes, jumps and damage are refused. A swing
    // still waiting is cancelled, and stopMoving has to run now because no later frame would halt
    // the body.
    isDead = true;
    m_strikePending = false;
    m_jumpRequested = false;
    playIfPresent(entity(), "Death");
    world().log().write(deathMessage);
    stopMoving();
}

} // namespace kits
