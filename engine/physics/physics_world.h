// The physics service: a Bullet world stepped once per physics tick, the bodies and shapes behind
// handles, contact events worked out after each step, and scene queries (rays, overlaps).
//
// Sync rules: before each step every shape and body is compared with its entity. A moved static shape
// or kinematic body is moved, a moved dynamic body is teleported, changed shape fields rebuild the
// shape. After the step dynamic bodies write their pose back to their entity. The parts live in
// engine/physics/detail/, one file each.
#pragma once

#include "engine/core/world.h"
#include "engine/math/math.h"
#include "engine/physics/physics_handles.h"
#include "engine/physics/rigid_body.h"

#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class btCollisionObject;
class btDiscreteDynamicsWorld;

namespace engine {

class Collider;

struct RaycastHit {
    Vec3 point{0.f};
    Vec3 normal{0.f};
    float distance = 0.f;
    Collider* collider = nullptr;
    Entity entity;
    RigidBody* rigidbody = nullptr;
};

// One body's share of a blast, for pushing many bodies in one call (PhysicsWorld::addExplosionForces).
struct ExplosionPush {
    BodyHandle body;
    float strength = 0.f;
    Vec3 centre{0.f};
    float radius = 0.f;
    float upwardsModifier = 0.f;
};

// What game code asks of physics through Services; its null object hits nothing and simulates nothing.
class PhysicsQueries {
public:
    static constexpr float kFar = std::numeric_limits<float>::infinity();
    static PhysicsQueries& none();

    virtual ~PhysicsQueries() = default;
    // False for the null object: bodies do not move and rays hit nothing.
    virtual bool simulates() const = 0;
    virtual std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction,
                                              float maxDistance = kFar, std::uint32_t layerMask = kAllLayers,
                                              bool includeTriggers = false) = 0;
    virtual void raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                            std::uint32_t layerMask, std::vector<RaycastHit>& out,
                            bool includeTriggers = false) = 0;
    virtual void overlapSphere(const Vec3& centre, float radius, std::uint32_t layerMask,
                               std::vector<Collider*>& out, bool includeTriggers = false) = 0;
};

class NullPhysics final : public PhysicsQueries {
public:
    bool simulates() const override { return false; }
    std::optional<RaycastHit> raycast(const Vec3&, const Vec3&, float, std::uint32_t, bool) override {
        return {};
    }
    void raycastAll(const Vec3&, const Vec3&, float, std::uint32_t, std::vector<RaycastHit>& out,
                    bool) override {
        out.clear();
    }
    void overlapSphere(const Vec3&, float, std::uint32_t, std::vector<Collider*>& out, bool) override {
        out.clear();
    }
};

inline PhysicsQueries& PhysicsQueries::none() {
    static NullPhysics null;
    return null;
}

class PhysicsWorld final : public System, public PhysicsQueries {
public:
    // Attaches itself to the world it is made with, and must not outlive it.
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void physicsStep(float dt) override;

    // --- queries: shapes at their pose of the last step (or syncTransforms) -------------------
    bool simulates() const override { return true; }
    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kFar,
                                      std::uint32_t layerMask = kAllLayers,
                                      bool includeTriggers = false) override;
    // Every hit along the ray, nearest first.
    void raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask,
                    std::vector<RaycastHit>& out, bool includeTriggers = false) override;
    // Every shape within `radius` of `centre`, touching included, in creation order. `out` grows only
    // when it has less room than the shapes found: a caller that queries in play keeps a list with room.
    void overlapSphere(const Vec3& centre, float radius, std::uint32_t layerMask, std::vector<Collider*>& out,
                       bool includeTriggers = false) override;
    // Works on the Bullet objects: two shapes of the same bodies as these are ignored with them.
    void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
    // Applies entity moves and field changes now instead of at the next step.
    void syncTransforms();

    Vec3 gravity() const { return m_gravity; }
    void setGravity(const Vec3& gravity);
    // Pairs in contact after the last step.
    std::size_t contactCount() const;

    // Where to draw what sits at `world` on `entity`. A dynamic body, and whatever rides on it, is
    // drawn between its poses of the last two steps by the frame's interpolation fraction, so it moves
    // every frame whatever the frame rate; entities are still simulated and read un-interpolated.
    Mat4 drawMatrix(EntityId entity, const Mat4& world) const;
    // False when the last step moved no body, so every entity is drawn where it is.
    bool bodiesInMotion() const;

    // --- bodies, for RigidBody --------------------------------------------------------------
    Vec3 velocity(BodyHandle body);
    void setVelocity(BodyHandle body, const Vec3& velocity);
    Vec3 angularVelocity(BodyHandle body);
    void setAngularVelocity(BodyHandle body, const Vec3& velocity);
    void addForce(BodyHandle body, const Vec3& force, ForceMode mode);
    void addExplosionForce(BodyHandle body, float strength, const Vec3& centre, float radius,
                           float upwardsModifier, ForceMode mode);
    // Each push as addExplosionForce would give it, in order: the same forces to the bit. Independent
    // of one another, the bodies' loads and arithmetic overlap, where a caller pushing one body at a
    // time between other work waits for each in turn.
    void addExplosionForces(std::span<const ExplosionPush> pushes, ForceMode mode = ForceMode::Force);
    void sleep(BodyHandle body);
    void wakeUp(BodyHandle body);
    bool isSleeping(BodyHandle body);

    // --- registration, for the components ---------------------------------------------------
    BodyHandle addBody(RigidBody& body);
    void removeBody(BodyHandle body);
    ShapeHandle addShape(Collider& shape);
    void removeShape(ShapeHandle shape);
    RigidBody* bodyOf(ShapeHandle shape) const;

    // --- for tools and benchmarks that reach Bullet directly --------------------------------
    btDiscreteDynamicsWorld& bullet();
    // The shape behind a Bullet object and, for a compound, its child index.
    Collider* colliderOf(const btCollisionObject& object, int childIndex) const;

private:
    struct State;
    World& m_world;
    Vec3 m_gravity{0.f, -9.81f, 0.f};
    std::unique_ptr<State> m_state;
};

} // namespace engine
