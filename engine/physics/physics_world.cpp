#include "engine/physics/physics_world.h"

#include "engine/physics/collider.h"
#include "engine/physics/contact.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace engine {

namespace {

constexpr int kShapeObject = 1; // btCollisionObject user index: the object is one shape's own
constexpr int kBodyObject = 2;  // the object is a Rigidbody's
// Bullet keeps manifold points up to its breaking threshold (0.02) apart; nearer counts as touching.
constexpr float kContactSlop = 0.01f;
constexpr float kTouchTolerance = 1e-3f;
constexpr float kMaxRayLength = 1e5f;
constexpr float kStep = 0.02f;

btVector3 toBt(const Vec3& v) {
    return {v.x, v.y, v.z};
}
Vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion toBt(const Quat& q) {
    return {q.x, q.y, q.z, q.w};
}
Quat toQuat(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

struct Pose {
    Vec3 position{0.f};
    Quat rotation{1.f, 0.f, 0.f, 0.f};
    friend bool operator==(const Pose&, const Pose&) = default;
};

Pose poseOf(Entity e) {
    const Transform t = e.transform();
    return {t.position(), t.rotation()};
}

btTransform toBt(const Pose& p) {
    return btTransform(toBt(p.rotation), toBt(p.position));
}

btTransform shapeWorld(const Pose& entity, const Vec3& center) {
    return btTransform(toBt(entity.rotation), toBt(entity.position + entity.rotation * center));
}

bool isIdentity(const btTransform& t) {
    const btQuaternion q = t.getRotation();
    return t.getOrigin().length2() < 1e-12f && std::abs(std::abs(q.w()) - 1.f) < 1e-6f;
}

// Unity-style drag (v *= 1 - drag * dt per step) as Bullet's damping (v *= (1 - d)^dt).
float damping(float drag) {
    const float keep = std::max(0.f, 1.f - drag * kStep);
    return std::clamp(1.f - std::pow(keep, 1.f / kStep), 0.f, 1.f);
}

void ignorePair(btCollisionObject& a, btCollisionObject& b, bool ignore) {
    const bool ignored = !a.checkCollideWith(&b);
    if (ignored == ignore) return;
    a.setIgnoreCollisionCheck(&b, ignore);
    b.setIgnoreCollisionCheck(&a, ignore);
}

btDefaultCollisionConstructionInfo poolSizes() {
    // Large enough pools that contacts come from them instead of the heap during play.
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 16384;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 16384;
    return info;
}

// Bullet's island pass sorts the manifolds by island each step with a quicksort that takes the middle
// one as pivot. The dispatcher keeps them in the order they were made, in runs (every body on the
// ground, then every body on the one below it), so the middle one is the smallest island and the sort
// turns quadratic. Handed manifolds already in island order, it stays at n log n.
class IslandOrderedWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    void solveConstraints(btContactSolverInfo& info) override {
        orderManifoldsByIsland();
        btDiscreteDynamicsWorld::solveConstraints(info);
    }

private:
    // Bullet's island of a manifold: its first body's, or the second's if the first has none (static).
    static int islandOf(const btPersistentManifold& m) {
        const int tag = m.getBody0()->getIslandTag();
        return tag >= 0 ? tag : m.getBody1()->getIslandTag();
    }

    // A stable counting sort on the islands Bullet has just worked out for this step.
    void orderManifoldsByIsland() {
        const int count = m_dispatcher1->getNumManifolds();
        btPersistentManifold** manifolds = m_dispatcher1->getInternalManifoldPointer();
        m_keys.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            m_keys[i] = islandOf(*manifolds[i]) + 1; // no island (-1) first
        if (std::is_sorted(m_keys.begin(), m_keys.end())) return;
        m_starts.assign(static_cast<std::size_t>(*std::max_element(m_keys.begin(), m_keys.end())) + 2, 0);
        for (const int key : m_keys)
            ++m_starts[key + 1];
        for (std::size_t k = 1; k < m_starts.size(); ++k)
            m_starts[k] += m_starts[k - 1];
        m_sorted.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            m_sorted[m_starts[m_keys[i]]++] = manifolds[i];
        for (int i = 0; i < count; ++i) {
            manifolds[i] = m_sorted[i];
            manifolds[i]->m_index1a = i; // the dispatcher finds a manifold's slot by it on release
        }
    }

    std::vector<int> m_keys, m_starts;
    std::vector<btPersistentManifold*> m_sorted;
};

// Blocks of slots for the Bullet objects every step reads, so objects made one after another sit side
// by side: on a heap fragmented by a long game they would be scattered, and a step's cost per body
// would then grow with the number of bodies. Freed slots are used again first.
template <std::size_t Size>
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    template <class T, class... Args>
    T* make(Args&&... args) {
        static_assert(sizeof(T) <= sizeof(Slot) && alignof(T) <= alignof(Slot));
        if (m_free.empty()) grow();
        void* slot = m_free.back();
        m_free.pop_back();
        return new (slot) T(std::forward<Args>(args)...);
    }
    template <class T>
    void release(T* object) {
        object->~T();
        m_free.push_back(object);
    }

private:
    static constexpr std::size_t kPerBlock = 64;
    struct alignas(16) Slot { // Bullet's alignment
        std::byte bytes[Size];
    };
    void grow() {
        m_blocks.push_back(std::make_unique<Slot[]>(kPerBlock));
        for (std::size_t i = kPerBlock; i-- > 0;) // handed out in address order
            m_free.push_back(&m_blocks.back()[i]);
    }
    std::vector<std::unique_ptr<Slot[]>> m_blocks;
    std::vector<void*> m_free;
};

// Gives an object back to the arena it came from, or deletes it if it came from the heap.
template <class A>
struct ReturnTo {
    A* arena = nullptr;
    template <class T>
    void operator()(T* object) const {
        if (arena)
            arena->release(object);
        else
            delete object;
    }
};

using BodyArena = Arena<sizeof(btRigidBody)>;
using ShapeArena = Arena<std::max({sizeof(btBoxShape), sizeof(btSphereShape), sizeof(btCapsuleShape),
                                   sizeof(btCapsuleShapeX), sizeof(btCapsuleShapeZ)})>;
using ShapePtr = std::unique_ptr<btCollisionShape, ReturnTo<ShapeArena>>;

} // namespace

struct PhysicsWorld::State {
    struct Shape {
        bool alive = false;
        std::uint32_t generation = 0;
        Collider* collider = nullptr;
        std::uint64_t seq = 0;
        ShapeParams params;
        bool built = false;
        std::unique_ptr<btTriangleMesh> mesh;
        ShapePtr shape;
        std::unique_ptr<btCollisionObject> object; // static shapes, triggers and meshes have their own
        std::uint32_t body = kNoIndex;
        btTransform local = btTransform::getIdentity(); // placement in the body
        Pose last;                                      // entity pose last applied to a static object
    };
    struct Body {
        bool alive = false;
        std::uint32_t generation = 0;
        RigidBody* component = nullptr;
        std::unique_ptr<btRigidBody, ReturnTo<BodyArena>> body;
        std::unique_ptr<btCompoundShape> compound;
        std::unique_ptr<btDefaultMotionState> motion;
        std::vector<std::uint32_t> solids;    // compound children, in child order
        std::vector<std::uint32_t> followers; // own objects that ride along with the body
        bool inWorld = false;
        bool dirty = true;
        float mass = 0.f;
        bool kinematic = false;
        float drag = -1.f;
        float angularDrag = -1.f;
        bool gravity = true;
        bool frozen = false;
        Pose last;
        Vec3 velocityBefore{0.f}; // at the start of the step: contacts report the approach, not the bounce
    };
    struct Pair {
        std::uint64_t seqA = 0, seqB = 0; // seqA < seqB: the order events go out in
        ShapeHandle a, b;
        Vec3 point{0.f};
        Vec3 normal{0.f}; // from b towards a
        bool trigger = false;
        std::uint32_t seen = 0; // the step that last found it touching
        bool before(const Pair& o) const { return seqA != o.seqA ? seqA < o.seqA : seqB < o.seqB; }
    };
    // Where each pair sits in `pairs`, looked up by its two shapes: open addressing over positions, so
    // matching a step's contacts with the last step's costs the same per contact at any count.
    class PairIndex {
    public:
        std::uint32_t find(const std::vector<Pair>& pairs, ShapeHandle a, ShapeHandle b) const {
            if (m_slots.empty()) return kNoIndex;
            for (std::size_t i = home(a, b);; i = (i + 1) & (m_slots.size() - 1)) {
                if (m_slots[i] == 0) return kNoIndex;
                const Pair& p = pairs[m_slots[i] - 1];
                if (p.a == a && p.b == b) return m_slots[i] - 1;
            }
        }
        // Adds the last pair; the table is kept at most half full.
        void addLast(const std::vector<Pair>& pairs) {
            if (2 * pairs.size() > m_slots.size())
                rebuild(pairs);
            else
                place(pairs.back(), static_cast<std::uint32_t>(pairs.size()));
        }
        // Keeps its capacity, so a count seen before costs no allocation.
        void rebuild(const std::vector<Pair>& pairs) {
            const std::size_t need = std::bit_ceil(std::max<std::size_t>(64, 2 * pairs.size()));
            if (m_slots.size() < need) m_slots.resize(need);
            std::fill(m_slots.begin(), m_slots.end(), 0u);
            for (std::size_t i = 0; i < pairs.size(); ++i)
                place(pairs[i], static_cast<std::uint32_t>(i + 1));
        }

    private:
        std::size_t home(ShapeHandle a, ShapeHandle b) const {
            const std::uint64_t key = (std::uint64_t{a.index} << 32) | b.index;
            return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (m_slots.size() - 1);
        }
        void place(const Pair& p, std::uint32_t slot) {
            std::size_t i = home(p.a, p.b);
            while (m_slots[i] != 0)
                i = (i + 1) & (m_slots.size() - 1);
            m_slots[i] = slot;
        }
        std::vector<std::uint32_t> m_slots; // position in pairs + 1; 0 is free
    };
    struct Event {
        Pair pair;
        bool enter = true;
        Vec3 velocityA{0.f}, velocityB{0.f};
    };

    explicit State(World& w) : world(w) {
        dynamics.setGravity(btVector3(0.f, -9.81f, 0.f));
        // Static shapes only move when their entity does; their boxes are refreshed then.
        dynamics.setForceUpdateAllAabbs(false);
        probe.setCollisionShape(&probeShape);
    }

    World& world;
    btDefaultCollisionConfiguration config{poolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    IslandOrderedWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    btEmptyShape emptyShape;
    btSphereShape probeShape{1.f};
    btCollisionObject probe;

    // Before the shapes and bodies, which give their Bullet objects back to them.
    ShapeArena shapeArena;
    BodyArena bodyArena;
    std::vector<Shape> shapes;
    std::vector<std::uint32_t> freeShapes;
    std::vector<Body> bodies;
    std::vector<std::uint32_t> freeBodies;
    std::vector<Pair> pairs; // touching after the last step
    PairIndex pairIndex;
    bool pairIndexStale = false;
    std::uint32_t contactStep = 0;
    std::vector<Event> events;
    std::vector<std::pair<ShapeHandle, ShapeHandle>> ignored;
    std::vector<std::uint32_t> found;
    bool dirty = false;
    bool bodiesChanged = false; // since the last sync
    bool rebuilt = false;

    // --- lookups -------------------------------------------------------------------------------
    Shape* shape(ShapeHandle h) {
        if (h.index >= shapes.size()) return nullptr;
        Shape& s = shapes[h.index];
        return s.alive && s.generation == h.generation ? &s : nullptr;
    }
    Body* body(BodyHandle h) {
        if (h.index >= bodies.size()) return nullptr;
        Body& b = bodies[h.index];
        return b.alive && b.generation == h.generation ? &b : nullptr;
    }
    ShapeHandle handleOf(std::uint32_t i) const { return {i, shapes[i].generation}; }

    std::uint32_t shapeAt(const btCollisionObject& object, int child) const {
        const int index = object.getUserIndex2();
        if (object.getUserIndex() == kShapeObject) return static_cast<std::uint32_t>(index);
        if (object.getUserIndex() != kBodyObject) return kNoIndex;
        // A body of one shape collides with that shape's own, which carries its slot.
        if (const int own = object.getCollisionShape()->getUserIndex(); own >= 0)
            return static_cast<std::uint32_t>(own);
        const Body& b = bodies[static_cast<std::size_t>(index)];
        if (b.solids.empty()) return kNoIndex;
        const bool compound = b.compound && b.body->getCollisionShape() == b.compound.get();
        if (compound && child >= 0 && static_cast<std::size_t>(child) < b.solids.size())
            return b.solids[child];
        return b.solids.front();
    }

    bool accepts(std::uint32_t i, std::uint32_t layerMask, bool triggers) const {
        if (i == kNoIndex) return false;
        const Shape& s = shapes[i];
        if (!s.alive || (s.params.trigger && !triggers)) return false;
        return (layerMask >> s.collider->entity().layer()) & 1u;
    }

    btCollisionObject* objectOf(std::uint32_t i) {
        Shape& s = shapes[i];
        if (s.object) return s.object.get();
        if (s.body != kNoIndex && bodies[s.body].body) return bodies[s.body].body.get();
        return nullptr;
    }

    RigidBody* bodyComponent(std::uint32_t shapeIndex) const {
        const std::uint32_t b = shapes[shapeIndex].body;
        return b == kNoIndex ? nullptr : bodies[b].component;
    }

    Vec3 velocityOf(std::uint32_t shapeIndex) const {
        const std::uint32_t b = shapes[shapeIndex].body;
        return b == kNoIndex ? Vec3(0.f) : bodies[b].velocityBefore;
    }

    void rememberVelocities() {
        for (Body& b : bodies)
            if (b.alive && b.body) b.velocityBefore = toVec(b.body->getLinearVelocity());
    }

    // A body on the shape's own entity stays the nearest whatever the hierarchy does, so only a body
    // added or removed sends such a shape up its parents again.
    std::uint32_t currentOwner(const Shape& s) const {
        if (!bodiesChanged && s.body != kNoIndex && bodies[s.body].alive &&
            bodies[s.body].component->entity() == s.collider->entity())
            return s.body;
        return ownerOf(*s.collider);
    }

    // The nearest enabled Rigidbody on the shape's entity or up its parents.
    std::uint32_t ownerOf(const Collider& c) const {
        const std::uint32_t rigidType = typeId<RigidBody>();
        for (EntityId id = c.entity().id(); const World::EntityRecord* r = world.record(id); id = r->parent)
            for (const Behaviour* component : r->components)
                if (component->type() == rigidType) {
                    const BodyHandle h = static_cast<const RigidBody*>(component)->handle();
                    if (h.index < bodies.size() && bodies[h.index].alive &&
                        bodies[h.index].generation == h.generation)
                        return h.index;
                }
        return kNoIndex;
    }

    // --- building ----------------------------------------------------------------------------
    template <class T, class... Args>
    ShapePtr primitive(Args&&... args) {
        return {shapeArena.make<T>(std::forward<Args>(args)...), {&shapeArena}};
    }

    ShapePtr makeShape(Shape& s) {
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
            const float cylinder = std::max(0.f, 2.f * (p.extents.y - radius));
            if (p.axis == Axis::X) return primitive<btCapsuleShapeX>(radius, cylinder);
            if (p.axis == Axis::Z) return primitive<btCapsuleShapeZ>(radius, cylinder);
            return primitive<btCapsuleShape>(radius, cylinder);
        }
        case ShapeKind::Mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(*s.collider);
            s.mesh = std::make_unique<btTriangleMesh>();
            const auto vertex = [&](int i) {
                const bool valid = i >= 0 && static_cast<std::size_t>(i) < mesh.vertices.size();
                return toBt(valid ? mesh.vertices[static_cast<std::size_t>(i)] * p.meshScale : Vec3(0.f));
            };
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
    void destroyObject(btCollisionObject& object) {
        while (object.getNumObjectsWithoutCollision() > 0) {
            auto* other = const_cast<btCollisionObject*>(object.getObjectWithoutCollision(0));
            other->setIgnoreCollisionCheck(&object, false);
            object.setIgnoreCollisionCheck(other, false);
        }
        dynamics.removeCollisionObject(&object);
    }

    void takeOut(Body& b) {
        if (!b.inWorld) return;
        dynamics.removeRigidBody(b.body.get());
        b.inWorld = false;
    }

    void detach(std::uint32_t i) {
        Shape& s = shapes[i];
        if (s.body != kNoIndex) {
            Body& b = bodies[s.body];
            if (std::erase(b.solids, i)) takeOut(b); // its compound still points at the shape
            std::erase(b.followers, i);
            b.dirty = true;
            dirty = true;
        }
        if (s.object) {
            destroyObject(*s.object);
            s.object.reset();
        }
        s.body = kNoIndex;
    }

    void rebuildShape(std::uint32_t i, const ShapeParams& params, std::uint32_t owner) {
        detach(i);
        Shape& s = shapes[i];
        s.shape.reset();
        s.mesh.reset();
        s.params = params;
        s.built = true;
        s.body = owner;
        rebuilt = true;
        s.shape = makeShape(s);
        if (!s.shape) {
            s.body = kNoIndex;
            return;
        }
        s.shape->setUserIndex(static_cast<int>(i));
        const bool ownObject = owner == kNoIndex || params.trigger || params.kind == ShapeKind::Mesh;
        if (owner != kNoIndex) {
            Body& b = bodies[owner];
            (ownObject ? b.followers : b.solids).push_back(i);
            if (!ownObject) takeOut(b);
            b.dirty = true;
        }
        if (ownObject) createOwnObject(i);
    }

    void createOwnObject(std::uint32_t i) {
        Shape& s = shapes[i];
        s.object = std::make_unique<btCollisionObject>();
        btCollisionObject& o = *s.object;
        o.setCollisionShape(s.shape.get());
        o.setUserIndex(kShapeObject);
        o.setUserIndex2(static_cast<int>(i));
        int flags = o.getCollisionFlags();
        if (s.params.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        const bool isStatic = s.body == kNoIndex;
        flags |= isStatic ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
        o.setCollisionFlags(flags);
        s.last = poseOf(s.collider->entity());
        o.setWorldTransform(shapeWorld(s.last, s.params.center));
        const int all = btBroadphaseProxy::AllFilter;
        const int statics = btBroadphaseProxy::StaticFilter;
        if (isStatic) {
            // Asleep like Bullet's own static bodies, so pairs with sleeping bodies are skipped.
            o.setActivationState(ISLAND_SLEEPING);
            dynamics.addCollisionObject(&o, statics, all ^ statics);
        } else {
            o.setActivationState(DISABLE_DEACTIVATION);
            // A solid follower never moves on its own, so it has nothing to do with static shapes.
            const bool trigger = s.params.trigger;
            dynamics.addCollisionObject(&o, trigger ? btBroadphaseProxy::DefaultFilter : statics,
                                        trigger ? all : all ^ statics);
        }
    }

    void placeFollowers(Body& b) {
        const btTransform& t = b.body->getWorldTransform();
        for (const std::uint32_t f : b.followers) {
            btCollisionObject& o = *shapes[f].object;
            o.setWorldTransform(t * shapes[f].local);
            dynamics.updateSingleAabb(&o);
        }
    }

    btTransform localIn(const btTransform& bodyWorld, std::uint32_t i) const {
        const Shape& s = shapes[i];
        return bodyWorld.inverse() * shapeWorld(poseOf(s.collider->entity()), s.params.center);
    }

    void rebuildBody(std::uint32_t index) {
        Body& b = bodies[index];
        takeOut(b);
        const RigidBody& c = *b.component;
        b.last = poseOf(c.entity());
        const btTransform bodyWorld = toBt(b.last);
        b.compound.reset();
        btCollisionShape* shape = &emptyShape;
        if (b.solids.size() == 1 && isIdentity(localIn(bodyWorld, b.solids.front()))) {
            shape = shapes[b.solids.front()].shape.get();
        } else if (!b.solids.empty()) {
            b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
            for (const std::uint32_t s : b.solids)
                b.compound->addChildShape(localIn(bodyWorld, s), shapes[s].shape.get());
            shape = b.compound.get();
        }
        b.kinematic = c.isKinematic;
        b.mass = b.kinematic ? 0.f : std::max(c.mass, 1e-4f);
        btVector3 inertia(0.f, 0.f, 0.f);
        if (b.mass > 0.f) {
            if (shape == &emptyShape)
                inertia = btVector3(1.f, 1.f, 1.f) * b.mass;
            else
                shape->calculateLocalInertia(b.mass, inertia);
        }
        if (!b.body) {
            b.body = {bodyArena.make<btRigidBody>(
                          btRigidBody::btRigidBodyConstructionInfo(b.mass, nullptr, shape, inertia)),
                      {&bodyArena}};
        } else {
            b.body->setCollisionShape(shape);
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
            r.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            r.setMotionState(nullptr);
            b.motion.reset();
            if (r.getActivationState() == DISABLE_DEACTIVATION) r.forceActivationState(ACTIVE_TAG);
            r.activate(true);
        }
        r.setCollisionFlags(flags);
        r.setWorldTransform(bodyWorld);
        r.setInterpolationWorldTransform(bodyWorld);
        dynamics.addRigidBody(&r);
        b.inWorld = true;
        b.dirty = false;
        b.drag = -1.f;
        b.gravity = !c.useGravity; // forces the settings below to be applied
        b.frozen = !c.freezeRotation;
        applySettings(b);
        for (const std::uint32_t f : b.followers) {
            shapes[f].local = localIn(bodyWorld, f);
            ignorePair(r, *shapes[f].object, true);
            for (const std::uint32_t g : b.followers)
                if (g != f) ignorePair(*shapes[f].object, *shapes[g].object, true);
        }
        placeFollowers(b);
        rebuilt = true;
    }

    void applySettings(Body& b) {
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
            if (c.freezeRotation) r.setAngularVelocity(btVector3(0.f, 0.f, 0.f));
        }
        if (b.gravity != c.useGravity) {
            b.gravity = c.useGravity;
            const int flags = r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
            r.setFlags(c.useGravity ? flags : flags | BT_DISABLE_WORLD_GRAVITY);
            r.setGravity(c.useGravity ? dynamics.getGravity() : btVector3(0.f, 0.f, 0.f));
            if (!b.kinematic) r.activate(true);
        }
    }

    void applyIgnore(const std::pair<ShapeHandle, ShapeHandle>& pair, bool ignore) {
        btCollisionObject* a = objectOf(pair.first.index);
        btCollisionObject* b = objectOf(pair.second.index);
        if (!a || !b || a == b) return;
        ignorePair(*a, *b, ignore);
        if (ignore && a->getBroadphaseHandle() && b->getBroadphaseHandle())
            dynamics.getPairCache()->removeOverlappingPair(a->getBroadphaseHandle(), b->getBroadphaseHandle(),
                                                           &dispatcher);
    }

    // --- the per-step comparison with the entities --------------------------------------------
    void sync() {
        dirty = false;
        for (std::uint32_t i = 0; i < shapes.size(); ++i) {
            Shape& s = shapes[i];
            if (!s.alive) continue;
            const ShapeParams params = s.collider->shapeParams(s.collider->transform().lossyScale());
            const std::uint32_t owner = currentOwner(s);
            if (!s.built || params != s.params || owner != s.body) rebuildShape(i, params, owner);
        }
        bodiesChanged = false;
        for (std::uint32_t i = 0; i < bodies.size(); ++i) {
            Body& b = bodies[i];
            if (!b.alive) continue;
            const RigidBody& c = *b.component;
            const float mass = c.isKinematic ? 0.f : std::max(c.mass, 1e-4f);
            if (b.dirty || !b.body || mass != b.mass || c.isKinematic != b.kinematic) {
                rebuildBody(i);
                continue;
            }
            applySettings(b);
            const Pose now = poseOf(c.entity());
            if (now == b.last) continue;
            b.last = now;
            const btTransform t = toBt(now);
            if (b.kinematic) {
                b.motion->setWorldTransform(t);
            } else {
                b.body->setInterpolationWorldTransform(t);
                b.body->activate(true);
            }
            b.body->setWorldTransform(t);
            dynamics.updateSingleAabb(b.body.get());
            placeFollowers(b);
        }
        for (Shape& s : shapes) {
            if (!s.alive || !s.object || s.body != kNoIndex) continue;
            const Pose now = poseOf(s.collider->entity());
            if (now == s.last) continue;
            s.last = now;
            s.object->setWorldTransform(shapeWorld(now, s.params.center));
            dynamics.updateSingleAabb(s.object.get());
        }
        if (rebuilt) {
            rebuilt = false;
            for (const auto& pair : ignored)
                applyIgnore(pair, true);
        }
    }

    void flush() {
        if (dirty) sync();
    }

    void writeBack() {
        for (Body& b : bodies) {
            if (!b.alive || !b.inWorld || b.kinematic || !b.body->isActive()) continue;
            const btTransform& t = b.body->getWorldTransform();
            Transform transform = b.component->transform();
            transform.setPositionAndRotation(toVec(t.getOrigin()), toQuat(t.getRotation()));
            b.last = {transform.position(), transform.rotation()}; // as read back, so rounding is no move
            placeFollowers(b);
        }
    }

    // --- contacts ------------------------------------------------------------------------------
    void findContacts() {
        ++contactStep;
        events.clear();
        if (pairIndexStale) pairIndex.rebuild(pairs);
        pairIndexStale = false;
        const int manifolds = dispatcher.getNumManifolds();
        for (int m = 0; m < manifolds; ++m)
            noteTouches(*dispatcher.getManifoldByIndexInternal(m));
        endUntouched();
        std::sort(events.begin(), events.end(),
                  [](const Event& x, const Event& y) { return x.pair.before(y.pair); });
    }

    void noteTouches(const btPersistentManifold& manifold) {
        // Only a compound's points can name different shapes; otherwise the first touching one says all.
        const bool onePair = !manifold.getBody0()->getCollisionShape()->isCompound() &&
                             !manifold.getBody1()->getCollisionShape()->isCompound();
        int child0 = -2, child1 = -2; // the child pair of the last touching point
        for (int p = 0; p < manifold.getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold.getContactPoint(p);
            if (point.getDistance() > kContactSlop) continue;
            if (point.m_index0 == child0 && point.m_index1 == child1) continue; // the same two shapes
            child0 = point.m_index0;
            child1 = point.m_index1;
            notePoint(shapeAt(*manifold.getBody0(), child0), shapeAt(*manifold.getBody1(), child1), point);
            if (onePair) return;
        }
    }

    void notePoint(std::uint32_t a, std::uint32_t b, const btManifoldPoint& point) {
        if (a == kNoIndex || b == kNoIndex || a == b) return;
        Vec3 normal = toVec(point.m_normalWorldOnB);
        if (shapes[a].seq > shapes[b].seq) {
            std::swap(a, b);
            normal = -normal;
        }
        touch(a, b, toVec(point.getPositionWorldOnB()), normal);
    }

    // The pair's first point in a step is the one it reports; a pair not touching before enters.
    void touch(std::uint32_t a, std::uint32_t b, const Vec3& point, const Vec3& normal) {
        const std::uint32_t at = pairIndex.find(pairs, handleOf(a), handleOf(b));
        if (at != kNoIndex) {
            Pair& known = pairs[at];
            if (known.seen == contactStep) return;
            known.seen = contactStep;
            known.point = point;
            known.normal = normal;
            return;
        }
        Pair& pair = pairs.emplace_back();
        pair.seqA = shapes[a].seq;
        pair.seqB = shapes[b].seq;
        pair.a = handleOf(a);
        pair.b = handleOf(b);
        pair.point = point;
        pair.normal = normal;
        pair.trigger = shapes[a].params.trigger || shapes[b].params.trigger;
        pair.seen = contactStep;
        pairIndex.addLast(pairs);
        addEvent(pair, true);
    }

    void endUntouched() {
        const auto untouched = [&](const Pair& p) { return p.seen != contactStep; };
        bool any = false;
        for (const Pair& p : pairs)
            if (untouched(p)) {
                addEvent(p, false);
                any = true;
            }
        if (!any) return;
        std::erase_if(pairs, untouched);
        pairIndex.rebuild(pairs);
    }

    void addEvent(const Pair& pair, bool enter) {
        events.push_back({pair, enter, velocityOf(pair.a.index), velocityOf(pair.b.index)});
    }

    template <class Fn>
    void sendTo(Entity entity, Fn&& fn) {
        for (std::size_t i = 0;; ++i) {
            const World::EntityRecord* r = world.record(entity.id());
            if (!r || i >= r->components.size()) return;
            Behaviour* c = r->components[i];
            if (c->isActiveAndEnabled()) fn(*c);
        }
    }

    void deliverSide(const Event& e, ShapeHandle self, ShapeHandle other, const Vec3& normal,
                     const Vec3& relative) {
        Shape* me = shape(self);
        Shape* them = shape(other);
        if (!me || !them) return;
        Collider* mine = me->collider;
        Collider* theirs = them->collider;
        const Entity own = mine->entity();
        const RigidBody* myBody = bodyComponent(self.index);
        const Entity bodyEntity = myBody ? myBody->entity() : Entity{};
        const auto send = [&](Entity target) {
            if (e.pair.trigger) {
                const TriggerContact contact{theirs, theirs->entity(), mine};
                sendTo(target, [&](Behaviour& c) {
                    e.enter ? c.runHook<&ComponentHooks::onTriggerEnter>(contact)
                            : c.runHook<&ComponentHooks::onTriggerExit>(contact);
                });
            } else {
                const Collision collision{theirs,  theirs->entity(), bodyComponent(other.index),
                                          mine,    e.pair.point,     normal,
                                          relative};
                sendTo(target, [&](Behaviour& c) {
                    e.enter ? c.runHook<&ComponentHooks::onCollisionEnter>(collision)
                            : c.runHook<&ComponentHooks::onCollisionExit>(collision);
                });
            }
        };
        send(own);
        if (bodyEntity && !(bodyEntity == own) && shape(self) && shape(other)) send(bodyEntity);
    }

    void deliver() {
        // By index: a receiver may not step physics, but it may add or remove shapes.
        for (std::size_t k = 0; k < events.size(); ++k) {
            const Event e = events[k];
            deliverSide(e, e.pair.a, e.pair.b, e.pair.normal, e.velocityA - e.velocityB);
            deliverSide(e, e.pair.b, e.pair.a, -e.pair.normal, e.velocityB - e.velocityA);
        }
    }

    bool objectAccepted(const btCollisionObject& o, std::uint32_t mask, bool triggers) const {
        if (o.getUserIndex() == kShapeObject)
            return accepts(static_cast<std::uint32_t>(o.getUserIndex2()), mask, triggers);
        return o.getUserIndex() == kBodyObject; // a body's children are checked one by one
    }

    btRigidBody* dynamicBody(BodyHandle h) {
        flush();
        const Body* b = body(h);
        return b && b->body && !b->kinematic ? b->body.get() : nullptr;
    }

    struct RayQuery;
    struct OverlapQuery;

    void forgetPairsOf(ShapeHandle h) {
        if (std::erase_if(pairs, [&](const Pair& p) { return p.a == h || p.b == h; })) pairIndexStale = true;
        std::erase_if(ignored, [&](const auto& p) { return p.first == h || p.second == h; });
    }
};

// --- queries --------------------------------------------------------------------------------------

struct PhysicsWorld::State::RayQuery final : btCollisionWorld::RayResultCallback {
    RayQuery(State& s, std::uint32_t mask, bool triggers, const Vec3& from, const Vec3& dir, float length,
             std::vector<RaycastHit>* all)
        : state(s), layerMask(mask), includeTriggers(triggers), origin(from), direction(dir),
          rayLength(length), hits(all) {
        // Bullet's default convex ray test reports hits beside rotated boxes; GJK does not.
        m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return state.objectAccepted(*static_cast<const btCollisionObject*>(proxy->m_clientObject), layerMask,
                                    includeTriggers);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Bullet names a compound's child by its index in the triangle slot.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        const std::uint32_t i = state.shapeAt(*r.m_collisionObject, child);
        if (!state.accepts(i, layerMask, includeTriggers)) return m_closestHitFraction;
        const btVector3 normal =
            normalInWorldSpace ? r.m_hitNormalLocal
                               : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        RaycastHit hit;
        hit.distance = r.m_hitFraction * rayLength;
        hit.point = origin + direction * hit.distance;
        hit.normal = toVec(normal.normalized());
        hit.collider = state.shapes[i].collider;
        hit.entity = hit.collider->entity();
        hit.rigidbody = state.bodyComponent(i);
        if (hits) {
            hits->push_back(hit);
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best = hit;
        return r.m_hitFraction;
    }

    State& state;
    std::uint32_t layerMask;
    bool includeTriggers;
    Vec3 origin;
    Vec3 direction;
    float rayLength;
    std::vector<RaycastHit>* hits;
    RaycastHit best;
};

struct PhysicsWorld::State::OverlapQuery final : btCollisionWorld::ContactResultCallback {
    OverlapQuery(State& s, std::uint32_t mask, bool triggers)
        : state(s), layerMask(mask), includeTriggers(triggers) {
        m_closestDistanceThreshold = kTouchTolerance;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return state.objectAccepted(*static_cast<const btCollisionObject*>(proxy->m_clientObject), layerMask,
                                    includeTriggers);
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int indexA,
                             const btCollisionObjectWrapper* b, int, int indexB) override {
        if (point.getDistance() > kTouchTolerance) return 0.f;
        const bool aIsProbe = a->getCollisionObject() == &state.probe;
        const btCollisionObjectWrapper* other = aIsProbe ? b : a;
        // A compound's child arrives as its own shape, which carries its slot; a mesh's triangles do not.
        const int own = other->getCollisionShape()->getUserIndex();
        const std::uint32_t i = own >= 0
                                    ? static_cast<std::uint32_t>(own)
                                    : state.shapeAt(*other->getCollisionObject(), aIsProbe ? indexB : indexA);
        if (state.accepts(i, layerMask, includeTriggers)) state.found.push_back(i);
        return 0.f;
    }

    State& state;
    std::uint32_t layerMask;
    bool includeTriggers;
};

// --- PhysicsWorld -----------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : m_world(world), m_state(std::make_unique<State>(world)) {
    world.services().physics = this;
    world.addSystem(*this);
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
    if (m_world.services().physics == this) m_world.services().physics = nullptr;
    m_world.removeSystem(*this);
    State& s = *m_state;
    for (auto& shape : s.shapes)
        if (shape.alive) shape.collider->m_handle = {};
    for (auto& body : s.bodies)
        if (body.alive) body.component->m_handle = {};
    // Objects leave the Bullet world before the shapes they point at go.
    for (auto& body : s.bodies)
        if (body.body) s.takeOut(body);
    for (auto& shape : s.shapes)
        if (shape.object) s.destroyObject(*shape.object);
}

void PhysicsWorld::physicsStep(float dt) {
    State& s = *m_state;
    s.sync();
    s.rememberVelocities();
    s.dynamics.stepSimulation(dt, 0);
    s.writeBack();
    s.findContacts();
    s.deliver();
}

void PhysicsWorld::syncTransforms() {
    m_state->sync();
}

void PhysicsWorld::setGravity(const Vec3& gravity) {
    m_gravity = gravity;
    State& s = *m_state;
    s.dynamics.setGravity(toBt(gravity));
    for (auto& b : s.bodies)
        if (b.alive && b.body && b.gravity) {
            b.body->setGravity(toBt(gravity));
            if (!b.kinematic) b.body->activate(true);
        }
}

std::size_t PhysicsWorld::contactCount() const {
    return m_state->pairs.size();
}

std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                std::uint32_t layerMask, bool includeTriggers) {
    State& s = *m_state;
    s.flush();
    const Vec3 dir = normalizedOrZero(direction);
    if (dir == Vec3(0.f) || !(maxDistance > 0.f)) return std::nullopt;
    const float length = std::min(maxDistance, kMaxRayLength);
    State::RayQuery q(s, layerMask, includeTriggers, origin, dir, length, nullptr);
    s.dynamics.rayTest(toBt(origin), toBt(origin + dir * length), q);
    if (!q.hasHit()) return std::nullopt;
    return q.best;
}

void PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                              std::uint32_t layerMask, std::vector<RaycastHit>& out, bool includeTriggers) {
    out.clear();
    State& s = *m_state;
    s.flush();
    const Vec3 dir = normalizedOrZero(direction);
    if (dir == Vec3(0.f) || !(maxDistance > 0.f)) return;
    const float length = std::min(maxDistance, kMaxRayLength);
    State::RayQuery q(s, layerMask, includeTriggers, origin, dir, length, &out);
    s.dynamics.rayTest(toBt(origin), toBt(origin + dir * length), q);
    std::sort(out.begin(), out.end(),
              [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
}

void PhysicsWorld::overlapSphere(const Vec3& centre, float radius, std::uint32_t layerMask,
                                 std::vector<Collider*>& out, bool includeTriggers) {
    out.clear();
    State& s = *m_state;
    s.flush();
    if (!(radius >= 0.f)) return;
    s.probeShape.setUnscaledRadius(std::max(radius, 1e-4f));
    s.probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
    s.found.clear();
    State::OverlapQuery q(s, layerMask, includeTriggers);
    s.dynamics.contactTest(&s.probe, q);
    std::sort(s.found.begin(), s.found.end(),
              [&](std::uint32_t a, std::uint32_t b) { return s.shapes[a].seq < s.shapes[b].seq; });
    s.found.erase(std::unique(s.found.begin(), s.found.end()), s.found.end());
    for (const std::uint32_t i : s.found)
        out.push_back(s.shapes[i].collider);
}

void PhysicsWorld::ignoreCollision(Collider& a, Collider& b, bool ignore) {
    State& s = *m_state;
    s.flush();
    if (!s.shape(a.m_handle) || !s.shape(b.m_handle)) return;
    const auto pair = std::make_pair(a.m_handle, b.m_handle);
    const auto same = [&](const auto& p) {
        return (p.first == pair.first && p.second == pair.second) ||
               (p.first == pair.second && p.second == pair.first);
    };
    std::erase_if(s.ignored, same);
    if (ignore) s.ignored.push_back(pair);
    s.applyIgnore(pair, ignore);
}

// --- bodies -----------------------------------------------------------------------------------------

Vec3 PhysicsWorld::velocity(BodyHandle body) {
    m_state->flush();
    const State::Body* b = m_state->body(body);
    return b && b->body ? toVec(b->body->getLinearVelocity()) : Vec3(0.f);
}

void PhysicsWorld::setVelocity(BodyHandle body, const Vec3& velocity) {
    if (btRigidBody* r = m_state->dynamicBody(body)) {
        r->setLinearVelocity(toBt(velocity));
        r->activate(true);
    }
}

Vec3 PhysicsWorld::angularVelocity(BodyHandle body) {
    m_state->flush();
    const State::Body* b = m_state->body(body);
    return b && b->body ? toVec(b->body->getAngularVelocity()) : Vec3(0.f);
}

void PhysicsWorld::setAngularVelocity(BodyHandle body, const Vec3& velocity) {
    if (btRigidBody* r = m_state->dynamicBody(body)) {
        r->setAngularVelocity(toBt(velocity));
        r->activate(true);
    }
}

void PhysicsWorld::addForce(BodyHandle body, const Vec3& force, ForceMode mode) {
    btRigidBody* r = m_state->dynamicBody(body);
    if (!r) return;
    r->activate(true);
    const float mass = r->getInvMass() > 0.f ? 1.f / r->getInvMass() : 0.f;
    switch (mode) {
    case ForceMode::Force:
        r->applyCentralForce(toBt(force));
        break;
    case ForceMode::Acceleration:
        r->applyCentralForce(toBt(force * mass));
        break;
    case ForceMode::Impulse:
        r->applyCentralImpulse(toBt(force));
        break;
    case ForceMode::VelocityChange:
        r->setLinearVelocity(r->getLinearVelocity() + toBt(force));
        break;
    }
}

void PhysicsWorld::addExplosionForce(BodyHandle body, float strength, const Vec3& centre, float radius,
                                     float upwardsModifier, ForceMode mode) {
    const btRigidBody* r = m_state->dynamicBody(body);
    if (!r) return;
    const Vec3 position = toVec(r->getWorldTransform().getOrigin());
    const float distance = glm::length(position - centre);
    if (radius > 0.f && distance >= radius) return;
    const float falloff = radius > 0.f ? 1.f - distance / radius : 1.f;
    Vec3 direction = normalizedOrZero(position - (centre - kUp * upwardsModifier));
    if (direction == Vec3(0.f)) direction = kUp;
    addForce(body, direction * (strength * falloff), mode);
}

void PhysicsWorld::sleep(BodyHandle body) {
    if (btRigidBody* r = m_state->dynamicBody(body)) {
        r->setLinearVelocity(btVector3(0.f, 0.f, 0.f));
        r->setAngularVelocity(btVector3(0.f, 0.f, 0.f));
        r->setActivationState(ISLAND_SLEEPING);
    }
}

void PhysicsWorld::wakeUp(BodyHandle body) {
    if (btRigidBody* r = m_state->dynamicBody(body)) r->activate(true);
}

bool PhysicsWorld::isSleeping(BodyHandle body) {
    const btRigidBody* r = m_state->dynamicBody(body);
    return r && r->getActivationState() == ISLAND_SLEEPING;
}

// --- registration -----------------------------------------------------------------------------------

BodyHandle PhysicsWorld::addBody(RigidBody& component) {
    State& s = *m_state;
    std::uint32_t i;
    if (!s.freeBodies.empty()) {
        i = s.freeBodies.back();
        s.freeBodies.pop_back();
    } else {
        i = static_cast<std::uint32_t>(s.bodies.size());
        s.bodies.emplace_back();
    }
    State::Body& b = s.bodies[i];
    b.alive = true;
    b.component = &component;
    b.dirty = true;
    s.dirty = true;
    s.bodiesChanged = true;
    return {i, b.generation};
}

void PhysicsWorld::removeBody(BodyHandle handle) {
    State& s = *m_state;
    State::Body* b = s.body(handle);
    if (!b) return;
    if (b->body) {
        s.takeOut(*b);
        s.destroyObject(*b->body);
    }
    for (const auto* list : {&b->solids, &b->followers})
        for (const std::uint32_t i : *list) {
            State::Shape& shape = s.shapes[i];
            if (shape.object) s.destroyObject(*shape.object);
            shape.object.reset();
            shape.body = kNoIndex;
            shape.built = false;
        }
    const std::uint32_t generation = b->generation + 1;
    *b = State::Body{};
    b->generation = generation;
    s.freeBodies.push_back(handle.index);
    s.dirty = true;
    s.bodiesChanged = true;
}

ShapeHandle PhysicsWorld::addShape(Collider& collider) {
    State& s = *m_state;
    std::uint32_t i;
    if (!s.freeShapes.empty()) {
        i = s.freeShapes.back();
        s.freeShapes.pop_back();
    } else {
        i = static_cast<std::uint32_t>(s.shapes.size());
        s.shapes.emplace_back();
    }
    State::Shape& shape = s.shapes[i];
    shape.alive = true;
    shape.collider = &collider;
    shape.seq = collider.creationSeq();
    s.dirty = true;
    return {i, shape.generation};
}

void PhysicsWorld::removeShape(ShapeHandle handle) {
    State& s = *m_state;
    if (!s.shape(handle)) return;
    s.detach(handle.index);
    s.forgetPairsOf(handle);
    State::Shape& shape = s.shapes[handle.index];
    const std::uint32_t generation = shape.generation + 1;
    shape = State::Shape{};
    shape.generation = generation;
    s.freeShapes.push_back(handle.index);
    s.dirty = true;
}

RigidBody* PhysicsWorld::bodyOf(ShapeHandle handle) const {
    State& s = *m_state;
    s.flush();
    return s.shape(handle) ? s.bodyComponent(handle.index) : nullptr;
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet() {
    m_state->flush();
    return m_state->dynamics;
}

Collider* PhysicsWorld::colliderOf(const btCollisionObject& object, int childIndex) const {
    const std::uint32_t i = m_state->shapeAt(object, childIndex);
    return i < m_state->shapes.size() && m_state->shapes[i].alive ? m_state->shapes[i].collider : nullptr;
}

} // namespace engine
