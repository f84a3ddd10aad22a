// A melee enemy: picks the living hero in sight, chases it (on the navigation mesh when it has an
// agent and a mesh is built, else straight over the ground) and strikes it in reach at an interval,
// showing the Idle, Walk or Run state between its Attack swings.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"
#include "engine/reflect/describe.h"

#include <cstdint>
#include <vector>

namespace engine {
class Animator;
}

namespace kits {

class ThirdPersonController;

enum class MeleeState : std::uint8_t { Idle, Chase, Attack, Dead };

class MeleeAIController : public engine::Behaviour {
public:
    using Family = MeleeAIController; // lookups find the game's subclass as the controller
    float maxHealth = 100.f;
    float currentHealth = 100.f;
    float attackDamage = 10.f;
    float attackRange = 1.8f;
    float attackInterval = 1.2f; // seconds between strikes
    float sightRange = 30.f;
    float chaseSpeed = 3.5f;
    float turnSpeed = 360.f; // degrees per second toward the target while striking or steering
    bool isDead = false;
    engine::Entity target; // the current target

    MeleeAIController() = default;
    virtual ~MeleeAIController() = default;

    void takeDamage(float amount);
    // For a moment it cannot strike (a hit it reels from); it may still close in.
    void stagger(float seconds);
    bool staggered() const { return m_stagger > 0.f; }
    // Chooses the target for this frame; the first step of every frame's routine.
    void retarget();
    // True: the game chose the target itself and the kit's own choice is skipped for this pass.
    virtual bool onRetarget() { return false; }

    MeleeState state() const { return m_state; }

    void onCreate();
    void onDisable();
    void onFrameTick();

    template <class Self>
    static void describe(engine::Describe<Self>& d) {
        using C = MeleeAIController;
        d.field("maxHealth", &C::maxHealth)
            .field("currentHealth", &C::currentHealth)
            .field("attackDamage", &C::attackDamage)
            .field("attackRange", &C::attackRange)
            .field("attackInterval", &C::attackInterval)
            .field("sightRange", &C::sightRange)
            .field("chaseSpeed", &C::chaseSpeed)
            .field("turnSpeed", &C::turnSpeed)
            .field("isDead", &C::isDead)
            .field("target", &C::target);
        d.op("TakeDamage", &C::takeDamage);
    }

private:
    void think(float dt);
    // retarget(), answering whether the target chosen is alive (the frame's routine asks it next).
    bool chooseTarget();
    engine::Entity findHero();
    bool targetAlive();
    engine::Animator* animator();
    void chase(const engine::Vec3& goal, float dt);
    void strike(const engine::Vec3& toTarget, float dt);
    void face(const engine::Vec3& direction, float dt);
    void stopMoving();
    void die();

    MeleeState m_state = MeleeState::Idle;
    float m_cooldown = 0.f;
    float m_stagger = 0.f;
    bool m_hasDestination = false;
    engine::Vec3 m_destination{0.f};
    std::vector<engine::Entity> m_found; // the heroes of the last tag search
    // The turn it last gave itself: while the transform still holds it, its yaw is known without
    // reading Euler angles back, and one already facing its target is not written again.
    engine::Quat m_faced{1.f, 0.f, 0.f, 0.f};
    float m_facedYaw = 0.f;
    engine::Vec3 m_facing{0.f}; // the way that turn faces, on the ground
    bool m_hasFaced = false;
    float m_nextHeroSearch = 0.f;
    engine::Entity m_heroOf;                   // the target whose controller is held below
    engine::Ref<ThirdPersonController> m_hero; // unset when the target has none
    engine::Ref<engine::Animator> m_animator;
};

} // namespace kits
