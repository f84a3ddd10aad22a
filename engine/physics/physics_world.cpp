/*
 * Steps a Bullet world once per tick and passes other calls on to the parts held in State. A tick
 * runs one way: entity changes go into Bullet, Bullet steps, poses come back to the entities, then
 * contacts are found and delivered. Components keep the handle given out at registration, and
 * calls on a body look its record up by that handle, so one that no longer resolves reads as zero
 * or does nothing. Several of the readers flush the body records before looking into them.
 */
#include "engine/physics/physics_world.h"

#include "engine/physics/collider.h"
#include "engine/physics/detail/body_sync.h"
#include "engine/physics/detail/bullet_allocator.h"
#include "engine/physics/detail/bullet_convert.h"
#include "engine/physics/detail/bullet_world.h"
#include "engine/physics/detail/contact_tracker.h"
#include "engine/physics/detail/scene_queries.h"

#include <fmt/format.h>

#include <memory>
#include <utility>
#include <vector>

namespace engine {

using detail::toBt;
using detail::toVec;

// Declared in the order they are made: each part works on the ones above it.
// The pool goes in first (a base), so the Bullet objects below already take their memory from it.
struct PhysicsWorld::State : detail::BulletPoolUser {
    explicit State(World& world) : bodies(world, bullet), contacts(world, bodies), queries(bodies, bullet) {}

    detail::BulletWorld bullet;
    detail::BodySync bodies;
    detail::ContactTracker contacts;
    detail::SceneQueries queries;
    bool heapReported = false; // Bullet going to the heap in a step, said once

    // A sum of two running counts. Its absolute value is of no interest: physicsStep compares it
    // before and after the step to see whether the pool was bypassed.
    static std::uint64_t heapBlocks() {
        const detail::BulletPoolStats p = detail::bulletPoolStats();
        return p.spilled + p.oversized;
    }
};

// Components enabled before this service existed found no physics and so hold no handle; the two
// loops register those. The handle test keeps one that is already registered from being added
// twice.
PhysicsWorld::PhysicsWorld(World& world) : m_world(world), m_state(std::make_unique<State>(world)) {
    world.services().physics = this;
    world.addSystem(*this, order::kPhysicsSystem);
    std::vector<RigidBody*> bodies;
    world.findAll(bodies);
    for (RigidBody* b : bodies)
        if (b->isActiveAndEnabled() && !b->m_handle) b->m_handle = addBody(*b);
    std::vector<Collider*> colliders;
    world.findAll(colliders);
    for (Collider* c : colliders)
        if (c->isActiveAndEnabled() && !c->m_handle) c->m_handle = addShape(*c);
}

PhysicsWorld::~PhysicsWorld() {
    // Another PhysicsWorld may have taken the service slot since, and its pointer must stay.
    if (m_world.services().physics == this) m_world.services().physics = nullptr;
    m_world.removeSystem(*this);
    detail::BodySync& s = m_state->bodies;
    // The components can outlive this object, so their handles are emptied while the records still
    // point at them, before clear(). A handle left set would make a later PhysicsWorld's
    // constructor skip that component.
    for (auto& shape : s.shapes())
        if (shape.alive) shape.collider->m_handle = {};
    for (auto& body : s.bodies())
        if (body.alive) body.component->m_handle = {};
    s.clear();
}

void PhysicsWorld::physicsStep(float dt) {
    State& s = *m_state;
    s.bodies.sync();
    s.bodies.beforeStep();
    // Read after sync() and beforeStep(), so blocks taken while shapes are rebuilt are not counted
    // against the step.
    const std::uint64_t heapBefore = s.heapBlocks();
    // With zero substeps allowed Bullet advances by exactly dt in one go, instead of saving up
    // time and cutting it into fixed steps of its own.
    s.bullet.dynamics.stepSimulation(dt, 0);
    if (s.heapBlocks() != heapBefore && !s.heapReported) {
        const detail::BulletPoolStats p = detail::bulletPoolStats();
        m_world.log().write(
            fmt::format("physics: Bullet took a block from the heap in a step (its pool's region: "
                        "{} of {} MiB cut, {} blocks refused; {} blocks above the {} MiB it "
                        "serves); steps now allocate",
                        p.usedBytes >> 20, p.regionBytes >> 20, p.spilled, p.oversized,
                        detail::kBulletLargestPooled >> 20));
        s.heapReported = true;
    }
    // Poses reach the entities before contacts are delivered, so whoever receives a contact finds
    // the entities where this step left them.
    s.bodies.writeBack();
    s.bodies.afterStep();
    s.contacts.findContacts(s.bullet.dispatcher);
    s.contacts.deliver();
}

void PhysicsWorld::syncTransforms() {
    m_state->bodies.sync();
}

void PhysicsWorld::setGravity(const Vec3& gravity) {
    // The copy lets gravity() answer without asking Bullet.
    m_gravity = gravity;
    m_state->bodies.setGravity(toBt(gravity));
}

std::size_t PhysicsWorld::contactCount() const {
    return m_state->contacts.count();
}

Mat4 PhysicsWorld::drawMatrix(EntityId entity, const Mat4& world) const {
    return m_state->bodies.drawMatrix(entity, world, m_world.time().interpolationFraction());
}

bool PhysicsWorld::bodiesInMotion() const {
    return m_state->bodies.bodiesInMotion();
}

// --- queries --------------------------------------------------------------------------------------

std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                std::uint32_t layerMask, bool includeTriggers) {
    return m_state->queries.raycast(origin, direction, maxDistance, layerMask, includeTriggers);
}

void PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                              std::uint32_t layerMask, std::vector<RaycastHit>& out, bool includeTriggers) {
    m_state->queries.raycastAll(origin, direction, maxDistance, layerMask, out, includeTriggers);
}

void PhysicsWorld::overlapSphere(const Vec3& centre, float radius, std::uint32_t layerMask,
                                 std::vector<Collider*>& out, bool includeTriggers) {
    m_state->queries.overlapSphere(centre, radius, layerMask, out, includeTriggers);
}

void PhysicsWorld::ignoreCollision(Collider& a, Collider& b, bool ignore) {
    m_state->bodies.ignore({a.m_handle, b.m_handle}, ignore);
}

// --- bodies ---------------------------------------------------------------------------------------

Vec3 PhysicsWorld::velocity(BodyHandle body) {
    // The flush comes before the lookup because the record pointer is taken from the state it
    // leaves behind. The lookup is body(), not dynamicBody(), so reading is not limited to dynamic
    // bodies, as setting is.
    m_state->bodies.flush();
    const detail::BodyRecord* b = m_state->bodies.body(body);
    return b && b->body ? toVec(b->body->getLinearVelocity()) : Vec3(0.f);
}

void PhysicsWorld::setVelocity(BodyHandle body, const Vec3& velocity) {
    if (btRigidBody* r = m_state->bodies.dynamicBody(body)) {
        r->setLinearVelocity(toBt(velocity));
        // Bullet does not move a sleeping body, so without this the new velocity would have no
        // effect until something else woke it.
        r->activate(true);
    }
}

Vec3 PhysicsWorld::angularVelocity(BodyHandle body) {
    m_state->bodies.flush();
    const detail::BodyRecord* b = m_state->bodies.body(body);
    return b && b->body ? toVec(b->body->getAngularVelocity()) : Vec3(0.f);
}

void PhysicsWorld::setAngularVelocity(BodyHandle body, const Vec3& velocity) {
    if (btRigidBody* r = m_state->bodies.dynamicBody(body)) {
        r->setAngularVelocity(toBt(velocity));
        r->activate(true);
    }
}

namespace {
// A force in any of its modes on a dynamic Bullet body, which it wakes.
void applyForce(btRigidBody& r, const Vec3& force, ForceMode mode) {
    r.activate(true);
    switch (mode) {
    case ForceMode::Force:
        r.applyCentralForce(toBt(force));
        break;
    case ForceMode::Acceleration: {
        // Bullet keeps the inverse mass, and will divide the force by the mass again. With an
        // inverse mass of 0.5 the mass is 2, so an acceleration of 3 becomes a force of 6 and
        // gives 3 back. An inverse mass of zero yields no force instead of a division by zero.
        const float mass = r.getInvMass() > 0.f ? 1.f / r.getInvMass() : 0.f;
        r.applyCentralForce(toBt(force * mass));
        break;
    }
    case ForceMode::Impulse:
        r.applyCentralImpulse(toBt(force));
        break;
    case ForceMode::VelocityChange:
        // Added straight to the velocity, so mass never enters.
        r.setLinearVelocity(r.getLinearVelocity() + toBt(force));
        break;
    }
}

// What a blast gives one body: away from the centre lowered by the modifier, falling off with distance.
void pushAway(btRigidBody& r, const ExplosionPush& push, ForceMode mode) {
    const Vec3 position = toVec(r.getWorldTransform().getOrigin());
    const float distance = glm::length(position - push.centre);
    // A radius of zero or less means no limit and no falloff. Leaving at the radius also keeps the
    // falloff below from turning negative, which would pull the body in.
    if (push.radius > 0.f && distance >= push.radius) return;
    // At distance 4 of radius 10 the falloff is 0.6, so a strength of 500 pushes with 300.
    const float falloff = push.radius > 0.f ? 1.f - distance / push.radius : 1.f;
    // Only the direction uses the lowered centre; the distance above is from the real one. A body
    // 3 to the side of the centre, with a modifier of 4, is pushed 0.6 sideways and 0.8 up.
    Vec3 direction = normalizedOrZero(position - (push.centre - kUp * push.upwardsModifier));
    // A body exactly on the lowered centre has no direction away from it, so it goes straight up.
    if (direction == Vec3(0.f)) direction = kUp;
    applyForce(r, direction * (push.strength * falloff), mode);
}
} // namespace

void PhysicsWorld::addForce(BodyHandle body, const Vec3& force, ForceMode mode) {
    if (btRigidBody* r = m_state->bodies.dynamicBody(body)) applyForce(*r, force, mode);
}

void PhysicsWorld::addExplosionForce(BodyHandle body, float strength, const Vec3& centre, float radius,
                                     float upwardsModifier, ForceMode mode) {
    if (btRigidBody* r = m_state->bodies.dynamicBody(body))
        pushAway(*r, {body, strength, centre, radius, upwardsModifier}, mode);
}

void PhysicsWorld::addExplosionForces(std::span<const ExplosionPush> pushes, ForceMode mode) {
    // Each handle is resolved on its own, and a push whose body is not a live dynamic one is
    // skipped without stopping the rest.
    for (const ExplosionPush& push : pushes)
        if (btRigidBody* r = m_state->bodies.dynamicBody(push.body)) pushAway(*r, push, mode);
}

void PhysicsWorld::sleep(BodyHandle body) {
    if (btRigidBody* r = m_state->bodies.dynamicBody(body)) {
        // Velocities are cleared first, or the body would carry on with its old motion once woken.
        r->setLinearVelocity(btVector3(0.f, 0.f, 0.f));
        r->setAngularVelocity(btVector3(0.f, 0.f, 0.f));
        r->setActivationState(ISLAND_SLEEPING);
    }
}

void PhysicsWorld::wakeUp(BodyHandle body) {
    if (btRigidBody* r = m_state->bodies.dynamicBody(body)) r->activate(true);
}

bool PhysicsWorld::isSleeping(BodyHandle body) {
    const btRigidBody* r = m_state->bodies.dynamicBody(body);
    // Only a body fully asleep counts; one that Bullet merely wants to put to sleep still reads as
    // awake.
    return r && r->getActivationState() == ISLAND_SLEEPING;
}

// --- registration ---------------------------------------------------------------------------------

BodyHandle PhysicsWorld::addBody(RigidBody& component) {
    return m_state->bodies.addBody(component);
}

void PhysicsWorld::removeBody(BodyHandle handle) {
    m_state->bodies.removeBody(handle);
}

ShapeHandle PhysicsWorld::addShape(Collider& collider) {
    const ShapeHandle shape = m_state->bodies.addShape(collider);
    // Runs once the shape is in, so the queries see the grown set.
    m_state->queries.keepRoom();
    return shape;
}

void PhysicsWorld::removeShape(ShapeHandle handle) {
    // A handle that no longer resolves ends here, so removing the same shape twice does nothing.
    // The contacts are told next, while the handle still finds its shape.
    if (!m_state->bodies.shape(handle)) return;
    m_state->contacts.forget(handle);
    m_state->bodies.removeShape(handle);
}

RigidBody* PhysicsWorld::bodyOf(ShapeHandle handle) const {
    detail::BodySync& s = m_state->bodies;
    s.flush();
    // bodyComponent() takes a bare slot, so the generation has to be checked through shape()
    // first; otherwise an old handle could reach the slot's new owner.
    return s.shape(handle) ? s.bodyComponent(handle.index) : nullptr;
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet() {
    // Callers go on to work on Bullet itself, past the flushes done here, so it is brought up to
    // date before they get it.
    m_state->bodies.flush();
    return m_state->bullet.dynamics;
}

Collider* PhysicsWorld::colliderOf(const btCollisionObject& object, int childIndex) const {
    const detail::BodySync& s = m_state->bodies;
    const std::uint32_t i = s.slotOf(object, childIndex);
    // The range test must come first: slotOf() can give an index past the last slot, and shapeAt()
    // would then be asked for a slot that does not exist.
    return i < s.shapeSlots() && s.shapeAt(i).alive ? s.shapeAt(i).collider : nullptr;
}

} // namespace engine
