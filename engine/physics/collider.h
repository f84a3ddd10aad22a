// Collision shapes. A shape belongs to the nearest Rigidbody on its entity or up its parents (several
// shapes make one compound body); a shape with no body anywhere up the chain is static.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/math/math.h"
#include "engine/physics/physics_handles.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

template <class T>
class Describe;
class RigidBody;

enum class ShapeKind : std::uint8_t { Box, Sphere, Capsule, Plane, Mesh };
enum class Axis : std::uint8_t { X, Y, Z };
std::span<const std::string_view> enumNames(Axis);

// Everything a Bullet shape is built from, in world units; a change means the shape is rebuilt.
struct ShapeParams {
    ShapeKind kind = ShapeKind::Box;
    Vec3 extents{0.f}; // box/plane: half extents; sphere: x = radius; capsule: x = radius, y = half height
    Vec3 center{0.f};  // offset from the entity origin in its (scaled) local frame
    Vec3 meshScale{1.f};
    Axis axis = Axis::Y;
    bool trigger = false;
    const void* meshData = nullptr;
    std::size_t meshSize = 0;
    friend bool operator==(const ShapeParams&, const ShapeParams&) = default;
};

class Collider : public Behaviour {
public:
    using Family = Collider; // getComponent<Collider>() finds any shape
    bool isTrigger = false;
    Vec3 center{0.f};

    // The body this shape moves with, or null when static.
    RigidBody* attachedRigidbody() const;
    ShapeHandle handle() const { return m_handle; }
    virtual ShapeParams shapeParams(const Vec3& scale) const = 0;

    void onEnable();
    void onDisable();
    virtual ~Collider();

private:
    friend class PhysicsWorld;
    ShapeHandle m_handle;
};

class BoxCollider final : public Collider {
public:
    Vec3 size{1.f};
    ShapeParams shapeParams(const Vec3& scale) const override;
    static void describe(Describe<BoxCollider>& d);
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;
    ShapeParams shapeParams(const Vec3& scale) const override;
    static void describe(Describe<SphereCollider>& d);
};

// `height` is the full length tip to tip along `direction`, like the radius it is in local units.
class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.f;
    Axis direction = Axis::Y;
    ShapeParams shapeParams(const Vec3& scale) const override;
    static void describe(Describe<CapsuleCollider>& d);
};

// Flat ground: a rectangle of `size` (x, z) whose top face is the entity's local y = 0, with a slab
// below it so fast bodies cannot pass through.
class PlaneCollider final : public Collider {
public:
    Vec2 size{10.f, 10.f};
    ShapeParams shapeParams(const Vec3& scale) const override;
    static void describe(Describe<PlaneCollider>& d);
};

// A static triangle mesh (ground, buildings): `triangles` holds three vertex indices per triangle.
// Under a Rigidbody it follows the body without taking part in its dynamics. Edit the lists while the
// component is disabled; a change of their size alone is also noticed at the next step.
class MeshCollider final : public Collider {
public:
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    ShapeParams shapeParams(const Vec3& scale) const override;
    static void describe(Describe<MeshCollider>& d);
};

} // namespace engine
