/*
 * Forwards each call on a body to the physics service, passing the handle that the service gave
 * it. Without a service, setters do nothing and getters return zero or false. The handle is set
 * while the component is registered, between onEnable and onDisable, and PhysicsWorld may also set
 * or clear it when it is itself made or destroyed.
 */
#include "engine/physics/rigid_body.h"

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/reflect/describe.h"

#include <array>

namespace engine {

std::span<const std::string_view> enumNames(ForceMode) {
    // Indexed by the enum's value, so the order must match the declaration of ForceMode.
    static constexpr std::array<std::string_view, 4> kNames{"Force", "Impulse", "VelocityChange",
                                                            "Acceleration"};
    return kNames;
}

namespace {
PhysicsWorld* physicsOf(const Behaviour& b) {
    return b.services().physics;
}
} // namespace

Vec3 RigidBody::velocity() const {
    PhysicsWorld* p = physicsOf(*this);
    return p ? p->velocity(m_handle) : Vec3(0.f);
}

void RigidBody::setVelocity(const Vec3& v) {
    if (PhysicsWorld* p = physicsOf(*this)) p->setVelocity(m_handle, v);
}

Vec3 RigidBody::angularVelocity() const {
    PhysicsWorld* p = physicsOf(*this);
    return p ? p->angularVelocity(m_handle) : Vec3(0.f);
}

void RigidBody::setAngularVelocity(const Vec3& v) {
    if (PhysicsWorld* p = physicsOf(*this)) p->setAngularVelocity(m_handle, v);
}

void RigidBody::addForce(const Vec3& force, ForceMode mode) {
    if (PhysicsWorld* p = physicsOf(*this)) p->addForce(m_handle, force, mode);
}

void RigidBody::addExplosionForce(float strength, const Vec3& centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
    if (PhysicsWorld* p = physicsOf(*this))
        p->addExplosionForce(m_handle, strength, centre, radius, upwardsModifier, mode);
}

void RigidBody::sleep() {
    if (PhysicsWorld* p = physicsOf(*this)) p->sleep(m_handle);
}

void RigidBody::wakeUp() {
    if (PhysicsWorld* p = physicsOf(*this)) p->wakeUp(m_handle);
}

bool RigidBody::isSleeping() const {
    PhysicsWorld* p = physicsOf(*this);
    return p && p->isSleeping(m_handle);
}

void RigidBody::onEnable() {
    // With no service yet the handle stays unset, and PhysicsWorld's constructor registers the
    // body later.
    if (PhysicsWorld* p = physicsOf(*this); p && !m_handle) m_handle = p->addBody(*this);
}

void RigidBody::onDisable() {
    if (PhysicsWorld* p = physicsOf(*this); p && m_handle) p->removeBody(m_handle);
    // Cleared even when the service is gone, so a later onEnable can register again.
    m_handle = {};
}

RigidBody::~RigidBody() {
    // Covers a body destroyed while still enabled. After an earlier onDisable the handle is empty
    // and nothing is removed twice.
    RigidBody::onDisable();
}

void RigidBody::describe(Describe<RigidBody>& d) {
    d.field("mass", &RigidBody::mass)
        .field("drag", &RigidBody::drag)
        .field("angularDrag", &RigidBody::angularDrag)
        .field("useGravity", &RigidBody::useGravity)
        .field("isKinematic", &RigidBody::isKinematic)
        .field("freezeRotation", &RigidBody::freezeRotation);
    d.op("Sleep", &RigidBody::sleep).op("WakeUp", &RigidBody::wakeUp);
}

} // namespace engine
