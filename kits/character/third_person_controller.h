// The hero's controller: ground movement from the touch axes relative to the main camera, turning,
// jumping, punch and kick melee strikes, health and death, and the Idle, Walk and Run animation states
// that go with them. Game code subclasses it for its hooks.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/math/math.h"
#include "engine/physics/physics_world.h"
#include "engine/reflect/describe.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class RigidBody;
}

namespace kits {

class ThirdPersonController : public engine::Behaviour {
public:
    using Family = ThirdPersonController; // lookups find the game's subclass as the controller
    float walkSpeed = 2.5f;               // m/s at full stick
    float runSpeed = 6.f;                 // m/s while the run button or Shift is held
    float turnSpeed = 720.f;              // degrees per second toward the way it moves
    float jumpSpeed = 6.f;                // m/s upward at take-off
    float gravity = 20.f; // m/s^2, without a Rigidbody (a body falls by the physics world's gravity)
    float maxHealth = 100.f;
    float currentHealth = 100.f;
    float punchDamage = 10.f;
    float kickDamage = 15.f;
    float attackReach = 1.5f;   // how far in front a strike lands
    float attackRadius = 0.75f; // half the width of the strike
    float strikeDelay = 0.25f;  // seconds from the press to the hit
    float aimAssistRange = 3.f; // a strike turns to face the nearest fighter this close (0: never)
    bool isDead = false;
    std::string moveAxisX = "Horizontal";
    std::string moveAxisY = "Vertical";
    std::string runButton = "Run";
    std::string jumpButton = "Jump";
    std::string punchButton = "Fire1";
    std::string kickButton = "Fire2";
    std::string deathMessage = "You are Dead!";

    ThirdPersonController() = default;
    virtual ~ThirdPersonController() = default;

    // --- operations -------------------------------------------------------------------------
    void Punch();
    void Kick();
    // Taken at the next frame tick when on the ground, else dropped.
    void Jump();
    void ApplyDamage(float amount);

    // --- hooks for the game's subclass ----------------------------------------------------
    // First thing of the creation step, before the kit's own.
    virtual void onWake() {}
    // When health has run out, just before the kit's own death handling.
    virtual void onHealthDepleted() {}

    // --- state ------------------------------------------------------------------------------
    bool grounded() const { return m_grounded; }
    bool striking() const { return m_strikePending; }
    engine::Vec3 moveVelocity() const { return m_moveVelocity; } // planar, m/s, this frame
    float yaw() const { return m_yaw; }

    void onCreate();
    void onStart();
    void onEnable();
    void onDisable();
    void onFrameTick();

    template <class Self>
    static void describe(engine::Describe<Self>& d) {
        using C = ThirdPersonController;
        d.field("walkSpeed", &C::walkSpeed)
            .field("runSpeed", &C::runSpeed)
            .field("turnSpeed", &C::turnSpeed)
            .field("jumpSpeed", &C::jumpSpeed)
            .field("gravity", &C::gravity)
            .field("maxHealth", &C::maxHealth)
            .field("currentHealth", &C::currentHealth)
            .field("punchDamage", &C::punchDamage)
            .field("kickDamage", &C::kickDamage)
            .field("attackReach", &C::attackReach)
            .field("attackRadius", &C::attackRadius)
            .field("strikeDelay", &C::strikeDelay)
            .field("aimAssistRange", &C::aimAssistRange)
            .field("isDead", &C::isDead)
            .field("moveAxisX", &C::moveAxisX)
            .field("moveAxisY", &C::moveAxisY)
            .field("runButton", &C::runButton)
            .field("jumpButton", &C::jumpButton)
            .field("punchButton", &C::punchButton)
            .field("kickButton", &C::kickButton)
            .field("deathMessage", &C::deathMessage);
        d.op("Punch", &C::Punch).op("Kick", &C::Kick).op("Jump", &C::Jump).op("ApplyDamage", &C::ApplyDamage);
    }

private:
    void readButtons();
    engine::Vec3 moveInput();
    engine::Entity mainCamera();
    void moveBody(engine::RigidBody& body, const engine::Vec3& planarVelocity);
    void moveTransform(const engine::Vec3& planarVelocity, float dt);
    // The ground height under `top`, if it is no lower than `bottomY`.
    bool findGround(const engine::Vec3& top, float bottomY, float& groundY);
    void startStrike(float damage, std::string_view state);
    void resolveStrike(float dt);
    void hitInFront(float damage);
    void faceNearestEnemy();
    void die();
    void stopMoving();

    float m_yaw = 0.f;
    float m_restHeight = 0.f; // the ground when there is no physics world to ask
    float m_verticalSpeed = 0.f;
    bool m_grounded = true;
    bool m_jumpRequested = false;
    bool m_resetMovement = false;
    bool m_strikePending = false;
    float m_strikeTimer = 0.f;
    float m_strikeDamage = 0.f;
    engine::Vec3 m_moveVelocity{0.f};
    engine::Entity m_camera;
    std::vector<engine::RaycastHit> m_hits;
    std::vector<engine::Entity> m_found;
};

} // namespace kits
