// The bodies and shapes behind the physics world's handles, and keeping them in step with their
// entities: before a step every shape and body is compared with its entity (moves, changed fields, a
// new owner) and rebuilt or moved; after it, awake dynamic bodies write their pose back.
#pragma once

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/detail/arena.h"
#include "engine/physics/detail/bullet_convert.h"
#include "engine/physics/detail/bullet_world.h"
#include "engine/physics/physics_handles.h"
#include "engine/physics/rigid_body.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace engine::detail {

inline constexpr int kShapeObject = 1; // btCollisionObject user index: the object is one shape's own
inline constexpr int kBodyObject = 2;  // the object is a Rigidbody's

// What the sync reads of every shape each tick comes first, so a resting shape costs few cache lines.
struct ShapeRecord {
    bool alive = false;
    bool built = false;
    std::uint32_t generation = 0;
    Collider* collider = nullptr;
    EntityId entity; // the collider's, which never changes
    std::uint32_t body = kNoIndex;
    std::uint64_t placedSeen = 0; // the world's placement clock when last read
    Vec3 scale{1.f};              // the entity's world scale when last read
    ShapeParams params;
    std::uint64_t seq = 0;
    std::unique_ptr<btTriangleMesh> mesh;
    ShapePtr shape;
    std::unique_ptr<btCollisionObject> object;      // static shapes, triggers and meshes have their own
    btTransform local = btTransform::getIdentity(); // placement in the body
    Pose last;                                      // entity pose last applied to a static object
    // The box the broadphase holds for a static object: its own at first, with room once it moves.
    btVector3 boxMin{0.f, 0.f, 0.f};
    btVector3 boxMax{0.f, 0.f, 0.f};
};

struct BodyRecord {
    bool alive = false;
    std::uint32_t generation = 0;
    RigidBody* component = nullptr;
    BodyPtr body;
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
    Pose last;                    // the entity pose as last synced or written back
    std::uint64_t placedSeen = 0; // the world's placement clock when `last` was read or written
    Pose previous;                // `last` before the last step: drawing goes from it to `last`
    Vec3 velocityBefore{0.f};     // at the start of the step: contacts report the approach, not the bounce
};

using ShapePair = std::pair<ShapeHandle, ShapeHandle>;

class BodySync {
public:
    BodySync(World& world, BulletWorld& bullet);
    BodySync(const BodySync&) = delete;
    BodySync& operator=(const BodySync&) = delete;
    // Takes every object out of the Bullet world before the shapes they point at go.
    void clear();

    // --- slots ---------------------------------------------------------------------------------
    BodyHandle addBody(RigidBody& component);
    void removeBody(BodyHandle handle);
    ShapeHandle addShape(Collider& collider);
    void removeShape(ShapeHandle handle);

    ShapeRecord* shape(ShapeHandle h) {
        if (h.index >= m_shapes.size()) return nullptr;
        ShapeRecord& s = m_shapes[h.index];
        return s.alive && s.generation == h.generation ? &s : nullptr;
    }
    const ShapeRecord* shape(ShapeHandle h) const {
        if (h.index >= m_shapes.size()) return nullptr;
        const ShapeRecord& s = m_shapes[h.index];
        return s.alive && s.generation == h.generation ? &s : nullptr;
    }
    BodyRecord* body(BodyHandle h) {
        if (h.index >= m_bodies.size()) return nullptr;
        BodyRecord& b = m_bodies[h.index];
        return b.alive && b.generation == h.generation ? &b : nullptr;
    }
    const ShapeRecord& shapeAt(std::uint32_t i) const { return m_shapes[i]; }
    std::size_t shapeSlots() const { return m_shapes.size(); }
    std::vector<ShapeRecord>& shapes() { return m_shapes; }
    std::vector<BodyRecord>& bodies() { return m_bodies; }
    // The Bullet body a force or velocity goes to: null unless the handle's body is dynamic.
    btRigidBody* dynamicBody(BodyHandle h) {
        flush();
        if (h.index >= m_dynamic.size()) return nullptr;
        const DynamicSlot& d = m_dynamic[h.index];
        return d.generation == h.generation ? d.body : nullptr;
    }
    ShapeHandle handleOf(std::uint32_t i) const { return {i, m_shapes[i].generation}; }

    // The shape slot behind a Bullet object and, for a compound, its child index (kNoIndex if none).
    std::uint32_t slotOf(const btCollisionObject& object, int child) const {
        const int index = object.getUserIndex2();
        if (object.getUserIndex() == kShapeObject) return static_cast<std::uint32_t>(index);
        if (object.getUserIndex() != kBodyObject) return kNoIndex;
        // A body of one shape collides with that shape's own, which carries its slot.
        if (const int own = object.getCollisionShape()->getUserIndex(); own >= 0)
            return static_cast<std::uint32_t>(own);
        const BodyRecord& b = m_bodies[static_cast<std::size_t>(index)];
        if (b.solids.empty()) return kNoIndex;
        const bool compound = b.compound && b.body->getCollisionShape() == b.compound.get();
        if (compound && child >= 0 && static_cast<std::size_t>(child) < b.solids.size())
            return b.solids[child];
        return b.solids.front();
    }

    // A live shape a query with this mask and trigger choice reports.
    bool accepts(std::uint32_t i, std::uint32_t layerMask, bool triggers) const {
        if (i == kNoIndex) return false;
        const ShapeRecord& s = m_shapes[i];
        if (!s.alive || (s.params.trigger && !triggers)) return false;
        return layerMask == kAllLayers || ((layerMask >> s.collider->entity().layer()) & 1u);
    }

    RigidBody* bodyComponent(std::uint32_t shapeIndex) const {
        const std::uint32_t b = m_shapes[shapeIndex].body;
        return b == kNoIndex ? nullptr : m_bodies[b].component;
    }

    Vec3 velocityBefore(std::uint32_t shapeIndex) const {
        const std::uint32_t b = m_shapes[shapeIndex].body;
        return b == kNoIndex ? Vec3(0.f) : m_bodies[b].velocityBefore;
    }

    // --- the step ------------------------------------------------------------------------------
    // Compares every shape and body with its entity and applies what changed.
    void sync();
    // Syncs only when a shape or body was added or removed since the last sync.
    void flush() {
        if (m_dirty) sync();
    }
    // Notes each body's velocity and pose as the step starts.
    void beforeStep();
    // Writes the awake dynamic bodies' poses to their entities.
    void writeBack();
    // Rebuilds the broadphase tree of resting objects a few steps after many static shapes came at once.
    void afterStep();

    // Where to draw something at `world` on `entity`: moved by what its nearest dynamic body moves
    // between its pose of the step before and `fraction` of the way to the last step's.
    Mat4 drawMatrix(EntityId entity, const Mat4& world, float fraction) const;
    bool bodiesInMotion() const { return m_moving > 0; }

    // --- settings --------------------------------------------------------------------------------
    void setGravity(const btVector3& gravity);
    // Keeps a pair ignored across rebuilds of its shapes; works on the two Bullet objects.
    void ignore(const ShapePair& pair, bool ignore);
    // Forgets the ignored pairs a removed shape was in.
    void forgetIgnored(ShapeHandle h);

private:
    void addBodyRecords();
    // --- ownership (body_sync.cpp) ----------------------------------------------------------------
    std::uint32_t currentOwner(const ShapeRecord& s) const;
    std::uint32_t ownerOf(const Collider& c) const;
    std::uint32_t nearestBody(EntityId id) const;
    btCollisionObject* objectOf(std::uint32_t i);
    void applyIgnore(const ShapePair& pair, bool ignore);
    static void ignorePair(btCollisionObject& a, btCollisionObject& b, bool ignore);

    // --- building Bullet objects (shape_building.cpp) -------------------------------------------
    template <class T, class... Args>
    ShapePtr primitive(Args&&... args) {
        return {m_shapeArena.make<T>(std::forward<Args>(args)...), {&m_shapeArena}};
    }
    ShapePtr makeShape(ShapeRecord& s);
    void destroyObject(btCollisionObject& object);
    void takeOut(BodyRecord& b);
    void detach(std::uint32_t i);
    void rebuildShape(std::uint32_t i, const ShapeParams& params, std::uint32_t owner);
    void createOwnObject(std::uint32_t i);
    void placeFollowers(BodyRecord& b);
    btTransform localIn(const btTransform& bodyWorld, std::uint32_t i) const;
    void placeStatic(ShapeRecord& s);
    void rebuildBody(std::uint32_t index);
    void applySettings(BodyRecord& b);

    // Each body slot's generation and, while it is dynamic, its Bullet body: a blast pushing bodies
    // all over a level resolves their handles in this small table, not in the records.
    struct DynamicSlot {
        std::uint32_t generation = 0;
        btRigidBody* body = nullptr;
    };
    void noteDynamic(std::uint32_t index);

    World& m_world;
    BulletWorld& m_bullet;
    btEmptyShape m_emptyShape;
    // Before the shapes and bodies, which give their Bullet objects back to them.
    ShapeArena m_shapeArena;
    BodyArena m_bodyArena;
    std::vector<ShapeRecord> m_shapes;
    std::vector<std::uint32_t> m_freeShapes;
    std::vector<BodyRecord> m_bodies;
    std::vector<DynamicSlot> m_dynamic; // beside m_bodies, slot for slot
    std::vector<std::uint32_t> m_freeBodies;
    std::vector<ShapePair> m_ignored;
    std::vector<std::uint32_t> m_placed; // static shapes whose entity was placed since the last sync
    bool m_dirty = false;                // a shape or body was added or removed since the last sync
    bool m_bodiesChanged = false;        // a body was added or removed: shapes look for their owner again
    bool m_rebuilt = false;              // a Bullet object was made again: ignored pairs are applied again
    std::uint32_t m_moving = 0;          // bodies that moved in the last step, so drawing can skip the rest
    int m_staticsMade = 0;               // static objects made by the sync in progress
    int m_treeRebuildIn = -1;            // steps until the resting tree is rebuilt; -1: none due
};

} // namespace engine::detail
