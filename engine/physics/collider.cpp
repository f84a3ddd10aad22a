/*
 * Turns each collider's local fields and its entity's scale into the ShapeParams that the physics
 * sync compares to decide on a rebuild. Enabling registers the component with the physics world
 * and stores the returned handle; disabling or destroying it gives that handle back. Every
 * shapeParams starts from the shared base values, then fills in its own kind's sizes without
 * changing the component, so it can run each step.
 */
#include "engine/physics/collider.h"

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/reflect/describe.h"

#include <array>
#include <cmath>

namespace engine {

namespace {
constexpr float kPlaneThickness = 1.f;

template <class T>
void describeCommon(Describe<T>& d) {
    d.field("isTrigger", &Collider::isTrigger).field("center", &Collider::center);
}

ShapeParams baseParams(const Collider& c, ShapeKind kind, const Vec3& scale) {
    ShapeParams p;
    p.kind = kind;
    // The scale keeps its sign here, so mirroring an entity moves the offset to the other side.
    p.center = c.center * scale;
    p.trigger = c.isTrigger;
    return p;
}

float axisOf(const Vec3& v, Axis axis) {
    return v[static_cast<int>(axis)];
}
} // namespace

// Indexed by enum value, so the names must stay in the order Axis declares.
std::span<const std::string_view> enumNames(Axis) {
    static constexpr std::array<std::string_view, 3> kNames{"X", "Y", "Z"};
    return kNames;
}

RigidBody* Collider::attachedRigidbody() const {
    PhysicsWorld* physics = services().physics;
    return physics ? physics->bodyOf(m_handle) : nullptr;
}

void Collider::onEnable() {
    // The handle check keeps a second enable from registering the shape twice.
    if (PhysicsWorld* physics = services().physics; physics && !m_handle) m_handle = physics->addShape(*this);
}

void Collider::onDisable() {
    if (PhysicsWorld* physics = services().physics; physics && m_handle) physics->removeShape(m_handle);
    m_handle = {};
}

Collider::~Collider() {
    // Runs harmlessly after an earlier disable, which left the handle empty.
    Collider::onDisable();
}

ShapeParams BoxCollider::shapeParams(const Vec3& scale) const {
    ShapeParams p = baseParams(*this, ShapeKind::Box, scale);
    p.extents = glm::abs(size * scale) * 0.5f;
    return p;
}

ShapeParams SphereCollider::shapeParams(const Vec3& scale) const {
    ShapeParams p = baseParams(*this, ShapeKind::Sphere, scale);
    const Vec3 s = glm::abs(scale);
    // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 2, 3) gives 1.5.
    p.extents.x = std::abs(radius) * std::max({s.x, s.y, s.z});
    return p;
}

ShapeParams CapsuleCollider::shapeParams(const Vec3& scale) const {
    ShapeParams p = baseParams(*this, ShapeKind::Capsule, scale);
    const Vec3 s = glm::abs(scale);
    const int along = static_cast<int>(direction);
    // The two axes other than `direction`, wrapping round: for Y (1) these are Z (2) and X (0).
    const float across = std::max(s[(along + 1) % 3], s[(along + 2) % 3]);
    p.axis = direction;
    p.extents.x = std::abs(radius) * across;
    // Half the height never drops below the radius: height 0.5 with radius 0.5 gives 0.5, not
    // 0.25.
    p.extents.y = std::max(p.extents.x, std::abs(height) * axisOf(s, direction) * 0.5f);
    return p;
}

ShapeParams PlaneCollider::shapeParams(const Vec3& scale) const {
    ShapeParams p = baseParams(*this, ShapeKind::Plane, scale);
    const Vec3 s = glm::abs(scale);
    p.extents = Vec3(size.x * s.x, kPlaneThickness, size.y * s.z) * 0.5f;
    // Lowers the slab by half its unscaled thickness, so with a zero centre it spans y = -1 to 0.
    p.center.y -= kPlaneThickness * 0.5f;
    return p;
}

ShapeParams MeshCollider::shapeParams(const Vec3& scale) const {
    ShapeParams p = baseParams(*this, ShapeKind::Mesh, scale);
    p.meshScale = scale;
    p.meshData = vertices.data();
    p.meshSize = vertices.size() * 0x10000 + triangles.size();
    return p;
}

void BoxCollider::describe(Describe<BoxCollider>& d) {
    describeCommon(d);
    d.field("size", &BoxCollider::size);
}

void SphereCollider::describe(Describe<SphereCollider>& d) {
    describeCommon(d);
    d.field("radius", &SphereCollider::radius);
}

void CapsuleCollider::describe(Describe<CapsuleCollider>& d) {
    describeCommon(d);
    d.field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}

void PlaneCollider::describe(Describe<PlaneCollider>& d) {
    describeCommon(d);
    d.field("size", &PlaneCollider::size);
}

void MeshCollider::describe(Describe<MeshCollider>& d) {
    describeCommon(d);
    d.field("vertices", &MeshCollider::vertices).field("triangles", &MeshCollider::triangles);
}

} // namespace engine
