// Building the Bullet objects of shapes and bodies from their records: primitive and mesh shapes,
// a shape's own object (static shapes, triggers, meshes), a body's compound and its settings.
#include "engine/physics/detail/body_sync.h"

#include <algorithm>

namespace engine::detail {

// Gives null for a mesh without triangles, which rebuildShape takes as no shape at all. For a mesh
// it also fills s.mesh: Bullet's mesh shape reads those triangles in place and does not own them,
// so s.mesh has to outlive s.shape.
ShapePtr BodySync::makeShape(ShapeRecord& s) {
    const ShapeParams& p = s.params;
    switch (p.kind) {
    case ShapeKind::Box:
        return primitive<btBoxShape>(toBt(p.extents));
    case ShapeKind::Plane:
        return primitive<btBoxShape>(toBt(p.extents));
    case ShapeKind::Sphere:
        return primitive<btSphereShape>(p.extents.x);
    case ShapeKind::Capsule: {
        const float radius = p.extents.x;
        // Bullet wants the length between the cap centres, while extents.y is half the whole
        // height. Radius 0.5 and extents.y 1 give 2 * (1 - 0.5) = 1, so 2 in all with the caps;
        // extents.y below the radius gives 0, a sphere.
        const float cylinder = std::max(0.f, 2.f * (p.extents.y - radius));
        if (p.axis == Axis::X) return primitive<btCapsuleShapeX>(radius, cylinder);
        if (p.axis == Axis::Z) return primitive<btCapsuleShapeZ>(radius, cylinder);
        return primitive<btCapsuleShape>(radius, cylinder);
    }
    case ShapeKind::Mesh: {
        const auto& mesh = static_cast<const MeshCollider&>(*s.collider);
        s.mesh = std::make_unique<btTriangleMesh>();
        // An index out of range becomes the mesh's origin instead of reading past the vertices;
        // its triangle is still added.
        const auto vertex = [&](int i) {
            const bool valid = i >= 0 && static_cast<std::size_t>(i) < mesh.vertices.size();
            return toBt(valid ? mesh.vertices[static_cast<std::size_t>(i)] * p.meshScale : Vec3(0.f));
        };
        // Leftover indices that make no whole triangle are dropped: 7 indices give the triangles
        // at 0 and 3, as 6 + 2 is not below 7.
        for (std::size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
            s.mesh->addTriangle(vertex(mesh.triangles[t]), vertex(mesh.triangles[t + 1]),
                                vertex(mesh.triangles[t + 2]));
        if (s.mesh->getNumTriangles() == 0) return nullptr;
        return ShapePtr(new btBvhTriangleMeshShape(s.mesh.get(), true));
    }
    }
    return nullptr;
}

// Frees a Bullet object's links to others first, so no object keeps its address.
void BodySync::destroyObject(btCollisionObject& object) {
    while (object.getNumObjectsWithoutCollision() > 0) {
        auto* other = const_cast<btCollisionObject*>(object.getObjectWithoutCollision(0));
        other->setIgnoreCollisionCheck(&object, false);
        // This shortens the list the loop reads from the front, so the loop ends.
        object.setIgnoreCollisionCheck(other, false);
    }
    m_bullet.dynamics.removeCollisionObject(&object);
}

// The btRigidBody itself is kept, so rebuildBody can change it and put it back.
void BodySync::takeOut(BodyRecord& b) {
    if (!b.inWorld) return;
    m_bullet.dynamics.removeRigidBody(b.body.get());
    b.inWorld = false;
}

// Leaves the shape without body or object of its own, but keeps its Bullet shape, which
// rebuildShape frees afterwards.
void BodySync::detach(std::uint32_t i) {
    ShapeRecord& s = m_shapes[i];
    if (s.body != kNoIndex) {
        BodyRecord& b = m_bodies[s.body];
        if (std::erase(b.solids, i)) takeOut(b); // its compound still points at the shape
        std::erase(b.followers, i);
        b.dirty = true;
        m_dirty = true;
    }
    if (s.object) {
        destroyObject(*s.object);
        s.object.reset();
    }
    s.body = kNoIndex;
}

// The order matters: detach first, since the shape's own object or its body's compound points at
// the Bullet shape, then the shape, then the triangles it reads.
void BodySync::rebuildShape(std::uint32_t i, const ShapeParams& params, std::uint32_t owner) {
    detach(i);
    ShapeRecord& s = m_shapes[i];
    s.shape.reset();
    s.mesh.reset();
    s.params = params;
    s.built = true;
    s.body = owner;
    m_rebuilt = true;
    s.shape = makeShape(s);
    // The slot then belongs to no body's list and has no object, though it stays marked as built.
    if (!s.shape) {
        s.body = kNoIndex;
        return;
    }
    // Overlap queries read this index back to get from a Bullet shape to its slot.
    s.shape->setUserIndex(static_cast<int>(i));
    // Solid primitives on a body go into its compound; the rest get an object. On one body, a
    // solid box lands in solids and a trigger sphere in followers. Bullet's triangle mesh shape
    // cannot be part of a moving body, so it follows too.
    const bool ownObject = owner == kNoIndex || params.trigger || params.kind == ShapeKind::Mesh;
    if (owner != kNoIndex) {
        BodyRecord& b = m_bodies[owner];
        (ownObject ? b.followers : b.solids).push_back(i);
        if (!ownObject) takeOut(b);
        b.dirty = true;
    }
    if (ownObject) createOwnObject(i);
}

void BodySync::createOwnObject(std::uint32_t i) {
    ShapeRecord& s = m_shapes[i];
    s.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *s.object;
    o.setCollisionShape(s.shape.get());
    o.setUserIndex(kShapeObject);
    o.setUserIndex2(static_cast<int>(i));
    int flags = o.getCollisionFlags();
    if (s.params.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    const bool isStatic = s.body == kNoIndex;
    // A new btCollisionObject starts out flagged static, so a follower carries both flags. The
    // quiet statics broadphase tells it from a real static by the kinematic one, and looks when
    // the proxy is made, so flags must be set before the object is added.
    flags |= isStatic ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    o.setCollisionFlags(flags);
    s.last = poseOf(s.collider->entity());
    // Adding the object works out its broadphase box from this transform, and a static's boxMin
    // and boxMax are copied from that box.
    o.setWorldTransform(shapeWorld(s.last, s.params.center));
    const int all = btBroadphaseProxy::AllFilter;
    const int statics = btBroadphaseProxy::StaticFilter;
    if (isStatic) {
        // Asleep like Bullet's own static bodies, so pairs with sleeping bodies are skipped.
        o.setActivationState(ISLAND_SLEEPING);
        // The mask is every group but the static one, which together with the static group is what
        // the broadphase requires of a quiet static.
        m_bullet.dynamics.addCollisionObject(&o, statics, all ^ statics);
        s.boxMin = o.getBroadphaseHandle()->m_aabbMin;
        s.boxMax = o.getBroadphaseHandle()->m_aabbMax;
        ++m_staticsMade;
    } else {
        o.setActivationState(DISABLE_DEACTIVATION);
        // A solid follower never moves on its own, so it has nothing to do with static shapes.
        const bool trigger = s.params.trigger;
        // A trigger's mask keeps the static group, so it can pair with static shapes and, being
        // awake, looks for those that moved.
        m_bullet.dynamics.addCollisionObject(&o, trigger ? btBroadphaseProxy::DefaultFilter : statics,
                                             trigger ? all : all ^ statics);
    }
}

void BodySync::placeFollowers(BodyRecord& b) {
    const btTransform& t = b.body->getWorldTransform();
    for (const std::uint32_t f : b.followers) {
        btCollisionObject& o = *m_shapes[f].object;
        o.setWorldTransform(t * m_shapes[f].local);
        m_bullet.dynamics.updateSingleAabb(&o);
    }
}

// The inverse of what placeFollowers does. Unrotated, a body at x = 10 and a shape at 12 give 2;
// once the body is at 15, the shape goes to 17.
btTransform BodySync::localIn(const btTransform& bodyWorld, std::uint32_t i) const {
    const ShapeRecord& s = m_shapes[i];
    return bodyWorld.inverse() * shapeWorld(poseOf(s.collider->entity()), s.params.center);
}

void BodySync::rebuildBody(std::uint32_t index) {
    BodyRecord& b = m_bodies[index];
    takeOut(b);
    const RigidBody& c = *b.component;
    b.last = poseOf(c.entity());
    b.placedSeen = m_world.placementClock();
    b.previous = b.last;
    const btTransform bodyWorld = toBt(b.last);
    b.compound.reset();
    btCollisionShape* shape = &m_emptyShape;
    // A lone solid that sits exactly on the body needs no compound; one off by any real offset
    // gets a compound with one child.
    if (b.solids.size() == 1 && isIdentity(localIn(bodyWorld, b.solids.front()))) {
        shape = m_shapes[b.solids.front()].shape.get();
    } else if (!b.solids.empty()) {
        b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
        // Children are added in the order of solids, so a child index from Bullet is also an index
        // into that list.
        for (const std::uint32_t s : b.solids)
            b.compound->addChildShape(localIn(bodyWorld, s), m_shapes[s].shape.get());
        shape = b.compound.get();
    }
    b.kinematic = c.isKinematic;
    // Bullet takes mass 0 as immovable, so a dynamic body with mass 0 or less gets 0.0001.
    b.mass = b.kinematic ? 0.f : std::max(c.mass, 1e-4f);
    btVector3 inertia(0.f, 0.f, 0.f);
    if (b.mass > 0.f) {
        // With no solids there is no volume to work from, and zero inertia would mean to Bullet
        // that the body cannot turn. Mass 2 gives (2, 2, 2).
        if (shape == &m_emptyShape)
            inertia = btVector3(1.f, 1.f, 1.f) * b.mass;
        else
            shape->calculateLocalInertia(b.mass, inertia);
    }
    if (!b.body) {
        b.body = {m_bodyArena.make<btRigidBody>(
                      btRigidBody::btRigidBodyConstructionInfo(b.mass, nullptr, shape, inertia)),
                  {&m_bodyArena}};
    } else {
        b.body->setCollisionShape(shape);
        // This also sets or clears Bullet's static flag by the mass, so the flags are read after
        // it.
        b.body->setMassProps(b.mass, inertia);
        b.body->updateInertiaTensor();
    }
    btRigidBody& r = *b.body;
    r.setUserIndex(kBodyObject);
    r.setUserIndex2(static_cast<int>(index));
    int flags = r.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (b.kinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        b.motion = std::make_unique<btDefaultMotionState>(bodyWorld);
        r.setMotionState(b.motion.get());
        r.setLinearVelocity(btVector3(0.f, 0.f, 0.f));
        r.setAngularVelocity(btVector3(0.f, 0.f, 0.f));
        // Forced before the body is added: Bullet puts a massless body to sleep on adding it,
        // unless deactivation is disabled.
        r.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        // The body lets go of the motion state before it is freed.
        r.setMotionState(nullptr);
        b.motion.reset();
        // A plain setActivationState is ignored in this state, so a body that was kinematic could
        // not sleep again without the forced change.
        if (r.getActivationState() == DISABLE_DEACTIVATION) r.forceActivationState(ACTIVE_TAG);
        r.activate(true);
    }
    r.setCollisionFlags(flags);
    r.setWorldTransform(bodyWorld);
    // Bullet works out a kinematic body's velocity from the gap between the two transforms; equal
    // ones keep a re-placement from counting as speed.
    r.setInterpolationWorldTransform(bodyWorld);
    m_bullet.dynamics.addRigidBody(&r);
    b.inWorld = true;
    b.dirty = false;
    b.drag = -1.f;
    b.gravity = !c.useGravity; // forces the settings below to be applied
    b.frozen = !c.freezeRotation;
    // After addRigidBody, which may hand the body the world's gravity; a body without gravity has
    // it cleared here.
    applySettings(b);
    // Followers overlap their own body and one another by design, so those pairs are ignored. The
    // local poses must be set before placeFollowers uses them.
    for (const std::uint32_t f : b.followers) {
        m_shapes[f].local = localIn(bodyWorld, f);
        ignorePair(r, *m_shapes[f].object, true);
        for (const std::uint32_t g : b.followers)
            if (g != f) ignorePair(*m_shapes[f].object, *m_shapes[g].object, true);
    }
    placeFollowers(b);
    noteDynamic(index);
    m_rebuilt = true;
}

// Compares with the values last applied, so Bullet is touched on a change; rebuildBody spoils the
// stored ones to get everything applied.
void BodySync::applySettings(BodyRecord& b) {
    const RigidBody& c = *b.component;
    btRigidBody& r = *b.body;
    if (b.drag != c.drag || b.angularDrag != c.angularDrag) {
        b.drag = c.drag;
        b.angularDrag = c.angularDrag;
        r.setDamping(damping(c.drag), damping(c.angularDrag));
    }
    if (b.frozen != c.freezeRotation) {
        b.frozen = c.freezeRotation;
        r.setAngularFactor(c.freezeRotation ? btVector3(0.f, 0.f, 0.f) : btVector3(1.f, 1.f, 1.f));
        // A zero angular factor stops new spin, not the spin the body already has.
        if (c.freezeRotation) r.setAngularVelocity(btVector3(0.f, 0.f, 0.f));
    }
    if (b.gravity != c.useGravity) {
        b.gravity = c.useGravity;
        const int flags = r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
        r.setFlags(c.useGravity ? flags : flags | BT_DISABLE_WORLD_GRAVITY);
        r.setGravity(c.useGravity ? m_bullet.dynamics.getGravity() : btVector3(0.f, 0.f, 0.f));
        // A sleeping body would otherwise hang where it is when gravity is switched on.
        if (!b.kinematic) r.activate(true);
    }
}

} // namespace engine::detail
