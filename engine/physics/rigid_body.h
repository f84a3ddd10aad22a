// A body the physics world moves: dynamic (mass, gravity, forces) or kinematic (moved only by its
// transform, pushing dynamic bodies but never pushed). Its shapes are the colliders on its entity and
// on children that have no nearer Rigidbody. The centre of mass is the entity's origin.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/math/math.h"
#include "engine/physics/physics_handles.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace engine {

template <class T>
class Describe;

enum class ForceMode : std::uint8_t {
    Force,          // newtons, applied over the next step
    Impulse,        // newton-seconds, at once
    VelocityChange, // metres per second, at once, whatever the mass
    Acceleration,   // metres per second squared over the next step, whatever the mass
};
std::span<const std::string_view> enumNames(ForceMode);

class RigidBody final : public Behaviour {
public:
    float mass = 1.f;
    float drag = 0.f; // per second: velocity loses drag * dt of itself each step
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    bool freezeRotation = false; // contacts never turn the body (characters stay upright)

    Vec3 velocity() const;
    void setVelocity(const Vec3& velocity);
    Vec3 angularVelocity() const; // radians per second
    void setAngularVelocity(const Vec3& velocity);
    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    // Pushes away from `centre` (lowered by `upwardsModifier` so bodies are also lifted), with a
    // strength falling linearly from full at the centre to nothing at `radius` (radius 0: no falloff).
    void addExplosionForce(float strength, const Vec3& centre, float radius, float upwardsModifier = 0.f,
                           ForceMode mode = ForceMode::Force);
    void sleep();
    void wakeUp();
    bool isSleeping() const;

    BodyHandle handle() const { return m_handle; }
    void onEnable();
    void onDisable();
    ~RigidBody();
    static void describe(Describe<RigidBody>& d);

private:
    friend class PhysicsWorld;
    BodyHandle m_handle;
};

} // namespace engine
