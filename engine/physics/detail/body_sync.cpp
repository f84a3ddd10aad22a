#include "engine/physics/detail/body_sync.h"

#include <algorithm>

namespace engine::detail {

namespace {

constexpr int kManyStatics = 32;
constexpr int kStepsToRest = 2; // Bullet's stages: an object unmoved for that long joins the resting tree
// Room a new body record starts with for its shapes, so a spawned round or wreck reusing it fits; a
// record keeps what it grew to.
constexpr std::size_t kBodyShapeRoom = 4;
// Room round a moved static shape's box (m): a fighter walking (5 cm a step) leaves it every third step
// rather than every step, as it did Bullet's own 5 cm; more room made the crowd's frame slower again.
constexpr float kMovedStaticRoom = 0.15f;

Mat4 matrixOf(const Pose& p) {
    Mat4 m = glm::mat4_cast(p.rotation);
    m[3] = Vec4(p.position, 1.f);
    return m;
}

} // namespace

BodySync::BodySync(World& world, BulletWorld& bullet) : m_world(world), m_bullet(bullet) {}

void BodySync::ignorePair(btCollisionObject& a, btCollisionObject& b, bool ignore) {
    const bool ignored = !a.checkCollideWith(&b);
    if (ignored == ignore) return;
    a.setIgnoreCollisionCheck(&b, ignore);
    b.setIgnoreCollisionCheck(&a, ignore);
}

void BodySync::clear() {
    for (auto& body : m_bodies)
        if (body.body) takeOut(body);
    for (auto& shape : m_shapes)
        if (shape.object) destroyObject(*shape.object);
}

// --- slots ----------------------------------------------------------------------------------------

// A batch at a time, half again as many as there are (at least this many), so a fight whose count of
// rounds in the air keeps reaching new highs grows them now and then, not with every new high.
constexpr std::size_t kMinBodyBatch = 32;

void BodySync::addBodyRecords() {
    const std::size_t first = m_bodies.size();
    const std::size_t records = first + std::max(kMinBodyBatch, first / 2);
    m_bodies.reserve(records);
    m_dynamic.resize(records);
    m_freeBodies.reserve(records);
    for (std::size_t i = first; i < records; ++i) {
        BodyRecord& b = m_bodies.emplace_back();
        b.solids.reserve(kBodyShapeRoom);
        b.followers.reserve(kBodyShapeRoom);
    }
    // Handed out lowest first, as one record at a time was: a record freed meanwhile still goes first.
    for (std::size_t i = records; i-- > first;)
        m_freeBodies.push_back(static_cast<std::uint32_t>(i));
}

BodyHandle BodySync::addBody(RigidBody& component) {
    if (m_freeBodies.empty()) addBodyRecords();
    const std::uint32_t i = m_freeBodies.back();
    m_freeBodies.pop_back();
    BodyRecord& b = m_bodies[i];
    b.alive = true;
    b.component = &component;
    b.dirty = true;
    noteDynamic(i);
    m_dirty = true;
    m_bodiesChanged = true;
    return {i, b.generation};
}

void BodySync::removeBody(BodyHandle handle) {
    BodyRecord* b = body(handle);
    if (!b) return;
    if (b->body) {
        takeOut(*b);
        destroyObject(*b->body);
    }
    for (const auto* list : {&b->solids, &b->followers})
        for (const std::uint32_t i : *list) {
            ShapeRecord& shape = m_shapes[i];
            if (shape.object) destroyObject(*shape.object);
            shape.object.reset();
            shape.body = kNoIndex;
            shape.built = false;
        }
    const std::uint32_t generation = b->generation + 1;
    // The lists keep their storage for the next body in this slot: a warm spawn allocates none of it.
    std::vector<std::uint32_t> solids = std::move(b->solids), followers = std::move(b->followers);
    solids.clear();
    followers.clear();
    *b = BodyRecord{};
    b->generation = generation;
    b->solids = std::move(solids);
    b->followers = std::move(followers);
    noteDynamic(handle.index);
    m_freeBodies.push_back(handle.index);
    m_dirty = true;
    m_bodiesChanged = true;
}

ShapeHandle BodySync::addShape(Collider& collider) {
    std::uint32_t i;
    if (!m_freeShapes.empty()) {
        i = m_freeShapes.back();
        m_freeShapes.pop_back();
    } else {
        i = static_cast<std::uint32_t>(m_shapes.size());
        m_shapes.emplace_back();
        m_freeShapes.reserve(m_shapes.capacity());
        m_ignored.reserve(m_shapes.capacity()); // a round ignoring its shooter: about one pair a shape
    }
    ShapeRecord& shape = m_shapes[i];
    shape.alive = true;
    shape.collider = &collider;
    shape.entity = collider.entity().id();
    shape.seq = collider.creationSeq();
    m_dirty = true;
    return {i, shape.generation};
}

void BodySync::removeShape(ShapeHandle handle) {
    if (!shape(handle)) return;
    detach(handle.index);
    forgetIgnored(handle);
    ShapeRecord& shape = m_shapes[handle.index];
    const std::uint32_t generation = shape.generation + 1;
    shape = ShapeRecord{};
    shape.generation = generation;
    m_freeShapes.push_back(handle.index);
    m_dirty = true;
}

void BodySync::noteDynamic(std::uint32_t index) {
    const BodyRecord& b = m_bodies[index];
    m_dynamic[index] = {b.generation, b.alive && !b.kinematic ? b.body.get() : nullptr};
}

// --- ownership ------------------------------------------------------------------------------------

// A body on the shape's own entity stays the nearest whatever the hierarchy does, so only a body
// added or removed sends such a shape up its parents again.
std::uint32_t BodySync::currentOwner(const ShapeRecord& s) const {
    if (!m_bodiesChanged && s.body != kNoIndex && m_bodies[s.body].alive &&
        m_bodies[s.body].component->entity() == s.collider->entity())
        return s.body;
    return ownerOf(*s.collider);
}

std::uint32_t BodySync::ownerOf(const Collider& c) const {
    return nearestBody(c.entity().id());
}

// The nearest enabled Rigidbody on the entity or up its parents.
std::uint32_t BodySync::nearestBody(EntityId id) const {
    const std::uint32_t rigidType = typeId<RigidBody>();
    for (const World::EntityRecord* r = m_world.record(id); r; r = m_world.record(r->parent))
        for (const Behaviour* component : r->components)
            if (component->type() == rigidType) {
                const BodyHandle h = static_cast<const RigidBody*>(component)->handle();
                if (h.index < m_bodies.size() && m_bodies[h.index].alive &&
                    m_bodies[h.index].generation == h.generation)
                    return h.index;
            }
    return kNoIndex;
}

btCollisionObject* BodySync::objectOf(std::uint32_t i) {
    ShapeRecord& s = m_shapes[i];
    if (s.object) return s.object.get();
    if (s.body != kNoIndex && m_bodies[s.body].body) return m_bodies[s.body].body.get();
    return nullptr;
}

// --- settings -------------------------------------------------------------------------------------

void BodySync::setGravity(const btVector3& gravity) {
    m_bullet.dynamics.setGravity(gravity);
    for (auto& b : m_bodies)
        if (b.alive && b.body && b.gravity) {
            b.body->setGravity(gravity);
            if (!b.kinematic) b.body->activate(true);
        }
}

void BodySync::ignore(const ShapePair& pair, bool ignore) {
    flush();
    if (!shape(pair.first) || !shape(pair.second)) return;
    const auto same = [&](const ShapePair& p) {
        return (p.first == pair.first && p.second == pair.second) ||
               (p.first == pair.second && p.second == pair.first);
    };
    std::erase_if(m_ignored, same);
    if (ignore) m_ignored.push_back(pair);
    applyIgnore(pair, ignore);
}

void BodySync::forgetIgnored(ShapeHandle h) {
    std::erase_if(m_ignored, [&](const ShapePair& p) { return p.first == h || p.second == h; });
}

void BodySync::applyIgnore(const ShapePair& pair, bool ignore) {
    btCollisionObject* a = objectOf(pair.first.index);
    btCollisionObject* b = objectOf(pair.second.index);
    if (!a || !b || a == b) return;
    ignorePair(*a, *b, ignore);
    if (ignore && a->getBroadphaseHandle() && b->getBroadphaseHandle())
        m_bullet.dynamics.getPairCache()->removeOverlappingPair(
            a->getBroadphaseHandle(), b->getBroadphaseHandle(), &m_bullet.dispatcher);
}

// --- the per-step comparison with the entities ----------------------------------------------------

// Only what was placed since the last sync is read again: a static or sleeping shape costs the check
// of its entity's placement clock and of its own fields (set directly, so they are compared).
void BodySync::sync() {
    m_dirty = false;
    const std::uint64_t clock = m_world.placementClock();
    m_placed.clear();
    for (std::uint32_t i = 0; i < m_shapes.size(); ++i) {
        ShapeRecord& s = m_shapes[i];
        if (!s.alive) continue;
        const bool placed = !s.built || m_world.placedSince(s.entity, s.placedSeen);
        if (placed) {
            s.scale = s.collider->transform().lossyScale();
            s.placedSeen = clock;
            if (s.object && s.body == kNoIndex) m_placed.push_back(i);
        }
        const ShapeParams params = s.collider->shapeParams(s.scale);
        // The owner changes only with a body added or removed or a new parent, which places the entity.
        const std::uint32_t owner = placed || m_bodiesChanged ? currentOwner(s) : s.body;
        if (!s.built || params != s.params || owner != s.body) rebuildShape(i, params, owner);
    }
    m_bodiesChanged = false;
    for (std::uint32_t i = 0; i < m_bodies.size(); ++i) {
        BodyRecord& b = m_bodies[i];
        if (!b.alive) continue;
        const RigidBody& c = *b.component;
        const float mass = c.isKinematic ? 0.f : std::max(c.mass, 1e-4f);
        if (b.dirty || !b.body || mass != b.mass || c.isKinematic != b.kinematic) {
            rebuildBody(i);
            continue;
        }
        applySettings(b);
        if (!m_world.placedSince(c.entity().id(), b.placedSeen)) continue;
        b.placedSeen = clock;
        const Pose now = poseOf(c.entity());
        if (now == b.last) continue;
        b.last = now;
        b.previous = now; // put there: drawn there, not slid there
        const btTransform t = toBt(now);
        if (b.kinematic) {
            b.motion->setWorldTransform(t);
        } else {
            b.body->setInterpolationWorldTransform(t);
            b.body->activate(true);
        }
        b.body->setWorldTransform(t);
        m_bullet.dynamics.updateSingleAabb(b.body.get());
        placeFollowers(b);
    }
    for (const std::uint32_t i : m_placed) {
        ShapeRecord& s = m_shapes[i];
        if (!s.alive || !s.object || s.body != kNoIndex) continue;
        const Pose now = poseOf(s.collider->entity());
        if (now == s.last) continue;
        s.last = now;
        s.object->setWorldTransform(shapeWorld(now, s.params.center));
        placeStatic(s);
    }
    if (m_rebuilt) {
        m_rebuilt = false;
        for (const auto& pair : m_ignored)
            applyIgnore(pair, true);
    }
    if (m_staticsMade >= kManyStatics) m_treeRebuildIn = kStepsToRest;
    m_staticsMade = 0;
}

// A static shape the game walks about (a fighter the crowd moves) gets a box with room round it, and
// the broadphase sees it again only when it leaves that box, each time a leaf taken out of its tree and
// put back; a fighter only turning not at all. A ray, an overlap and a pair's own test use the shape
// itself, so the room only lets a few more pairs with moving bodies through to their exact test.
void BodySync::placeStatic(ShapeRecord& s) {
    btCollisionObject& o = *s.object;
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
    lo -= threshold;
    hi += threshold;
    const bool inside = s.boxMin.x() <= lo.x() && s.boxMin.y() <= lo.y() && s.boxMin.z() <= lo.z() &&
                        hi.x() <= s.boxMax.x() && hi.y() <= s.boxMax.y() && hi.z() <= s.boxMax.z();
    if (inside) return;
    const btVector3 room(kMovedStaticRoom, kMovedStaticRoom, kMovedStaticRoom);
    s.boxMin = lo - room;
    s.boxMax = hi + room;
    m_bullet.broadphase.setAabb(o.getBroadphaseHandle(), s.boxMin, s.boxMax, &m_bullet.dispatcher);
}

// Bullet adds objects to its tree one at a time, and a tree of a whole level grown that way costs a ray
// several times the boxes of one built at once. New objects reach the tree of resting ones after two
// steps; it is rebuilt then, once (it allocates), only after a load or a big spawn.
void BodySync::afterStep() {
    if (m_treeRebuildIn < 0 || m_treeRebuildIn-- > 0) return;
    m_bullet.broadphase.m_sets[1].optimizeTopDown();
}

void BodySync::beforeStep() {
    for (BodyRecord& b : m_bodies)
        if (b.alive && b.body) {
            b.velocityBefore = toVec(b.body->getLinearVelocity());
            b.previous = b.last; // a body the game moved since starts its drawing from there
        }
}

void BodySync::writeBack() {
    m_moving = 0;
    for (BodyRecord& b : m_bodies) {
        if (!b.alive || !b.inWorld || b.kinematic || !b.body->isActive()) continue;
        const btTransform& t = b.body->getWorldTransform();
        Transform transform = b.component->transform();
        transform.setPositionAndRotation(toVec(t.getOrigin()), toQuat(t.getRotation()));
        b.last = {transform.position(), transform.rotation()}; // as read back, so rounding is no move
        b.placedSeen = m_world.placementClock();               // its own write is no move by the game
        if (!(b.last == b.previous)) ++m_moving;
        placeFollowers(b);
    }
}

// --- drawing --------------------------------------------------------------------------------------

Mat4 BodySync::drawMatrix(EntityId entity, const Mat4& world, float fraction) const {
    if (m_moving == 0) return world;
    const std::uint32_t index = nearestBody(entity);
    if (index == kNoIndex) return world;
    const BodyRecord& b = m_bodies[index];
    if (b.kinematic || b.previous == b.last) return world;
    // Moved by the game since the step: it is drawn where it was put, not where physics had it.
    if (!(poseOf(b.component->entity()) == b.last)) return world;
    const Pose between{lerp(b.previous.position, b.last.position, fraction),
                       slerp(b.previous.rotation, b.last.rotation, fraction)};
    return matrixOf(between) * glm::inverse(matrixOf(b.last)) * world;
}

} // namespace engine::detail
