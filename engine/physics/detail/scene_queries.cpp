#include "engine/physics/detail/scene_queries.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {

constexpr float kTouchTolerance = 1e-3f;
constexpr float kMaxRayLength = 1e5f;
// How close to touching an overlap must be for Bullet's own pair test to decide it: further out, the
// distance worked out here decides. A capsule's is Bullet's GJK estimate, so it gets a wider band.
constexpr float kExactBand = 1e-4f;
constexpr float kCapsuleBand = 1e-2f;

// A body's own object passes this test; its shapes are checked one by one on a hit.
bool objectAccepted(const BodySync& bodies, const btCollisionObject& o, std::uint32_t mask, bool triggers) {
    if (o.getUserIndex() == kShapeObject) {
        // Every layer: a shape's own object carries whether it is a trigger, no need to read the shape.
        if (mask == kAllLayers)
            return triggers || !(o.getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
        return bodies.accepts(static_cast<std::uint32_t>(o.getUserIndex2()), mask, triggers);
    }
    return o.getUserIndex() == kBodyObject;
}

const btCollisionObject& objectOf(const btDbvtNode& leaf) {
    return *static_cast<const btCollisionObject*>(
        static_cast<const btBroadphaseProxy*>(leaf.data)->m_clientObject);
}

// Where a ray (origin, inverse direction, both in metres) enters a box, within [0, limit]: the slab
// test with each axis's near and far planes picked by the direction's sign, stopping at the first miss.
struct Slab {
    btVector3 origin;
    btVector3 inverse;
    bool enters(const btVector3& lo, const btVector3& hi, float limit, float& at) const {
        float near = 0.f, far = limit;
        for (int k = 0; k < 3; ++k) {
            const bool back = inverse[k] < 0.f;
            const float a = ((back ? hi : lo)[k] - origin[k]) * inverse[k];
            const float b = ((back ? lo : hi)[k] - origin[k]) * inverse[k];
            near = a > near ? a : near;
            far = b < far ? b : far;
            if (near > far) return false;
        }
        at = near;
        return true;
    }
};

btVector3 inverseOf(const btVector3& d) {
    btVector3 inv(0.f, 0.f, 0.f);
    for (int k = 0; k < 3; ++k)
        inv[k] = d[k] == 0.f ? btScalar(BT_LARGE_FLOAT) : 1.f / d[k];
    return inv;
}

float segmentDistance(const btVector3& p, const btVector3& a, const btVector3& b) {
    const btVector3 ab = b - a;
    const float len2 = ab.length2();
    const float t = len2 > 0.f ? std::clamp((p - a).dot(ab) / len2, 0.f, 1.f) : 0.f;
    return (p - (a + ab * t)).length();
}

} // namespace

struct SceneQueries::RayQuery final : btCollisionWorld::RayResultCallback {
    RayQuery(const BodySync& b, std::uint32_t mask, bool triggers, const Vec3& from, const Vec3& dir,
             float length, std::vector<RaycastHit>* all)
        : bodies(b), layerMask(mask), includeTriggers(triggers), origin(from), direction(dir),
          rayLength(length), hits(all), fromT(btQuaternion::getIdentity(), toBt(from)),
          toT(btQuaternion::getIdentity(), toBt(from + dir * length)), slab{toBt(from), inverseOf(toBt(dir))},
          slack(0.01f + 1e-5f * length) {
        // Bullet's default convex ray test reports hits beside rotated boxes; GJK does not.
        m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Bullet names a compound's child by its index in the triangle slot.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        const std::uint32_t i = bodies.slotOf(*r.m_collisionObject, child);
        if (!bodies.accepts(i, layerMask, includeTriggers)) return m_closestHitFraction;
        const btVector3 normal =
            normalInWorldSpace ? r.m_hitNormalLocal
                               : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (hits) {
            hits->push_back(hitOf(i, r.m_hitFraction, normal));
            return m_closestHitFraction;
        }
        // Only the nearest becomes a hit, once the walk is over.
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        bestSlot = i;
        bestNormal = normal;
        return r.m_hitFraction;
    }

    RaycastHit hitOf(std::uint32_t i, float fraction, const btVector3& normal) const {
        RaycastHit hit;
        hit.distance = fraction * rayLength;
        hit.point = origin + direction * hit.distance;
        hit.normal = toVec(normal.normalized());
        hit.collider = bodies.shapeAt(i).collider;
        hit.entity = hit.collider->entity();
        hit.rigidbody = bodies.bodyComponent(i);
        return hit;
    }

    // Metres along the ray past which nothing can be a hit any more.
    float reach() const { return hits ? rayLength : m_closestHitFraction * rayLength; }

    const BodySync& bodies;
    std::uint32_t layerMask;
    bool includeTriggers;
    Vec3 origin;
    Vec3 direction;
    float rayLength;
    std::vector<RaycastHit>* hits;
    std::uint32_t bestSlot = kNoIndex;
    btVector3 bestNormal{0.f, 0.f, 0.f};
    btTransform fromT;
    btTransform toT;
    Slab slab;
    float slack; // metres a shape is widened by for rounding and GJK's tolerance
};

struct SceneQueries::OverlapQuery final : btCollisionWorld::ContactResultCallback {
    OverlapQuery(const BodySync& b, const btCollisionObject& p, std::vector<std::uint32_t>& out,
                 std::uint32_t mask, bool triggers)
        : bodies(b), probe(p), found(out), layerMask(mask), includeTriggers(triggers) {
        m_closestDistanceThreshold = kTouchTolerance;
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int indexA,
                             const btCollisionObjectWrapper* b, int, int indexB) override {
        if (point.getDistance() > kTouchTolerance) return 0.f;
        const bool aIsProbe = a->getCollisionObject() == &probe;
        const btCollisionObjectWrapper* other = aIsProbe ? b : a;
        // A compound's child arrives as its own shape, which carries its slot; a mesh's triangles do not.
        const int own = other->getCollisionShape()->getUserIndex();
        const std::uint32_t i = own >= 0
                                    ? static_cast<std::uint32_t>(own)
                                    : bodies.slotOf(*other->getCollisionObject(), aIsProbe ? indexB : indexA);
        if (bodies.accepts(i, layerMask, includeTriggers)) found.push_back(i);
        return 0.f;
    }

    const BodySync& bodies;
    const btCollisionObject& probe;
    std::vector<std::uint32_t>& found;
    std::uint32_t layerMask;
    bool includeTriggers;
};

SceneQueries::SceneQueries(BodySync& bodies, BulletWorld& bullet) : m_bodies(bodies), m_bullet(bullet) {
    m_probe.setCollisionShape(&m_probeShape);
    m_pending.reserve(256);
    m_nodes.reserve(256);
}

// Nearest first: boxes wait in a queue by where the ray enters them, and a primitive shape queues again
// at where it enters the shape itself, so Bullet's ray test mostly runs only on the shape that is hit.
// Once the nearest waiting box begins past the nearest hit, the walk is over.
void SceneQueries::wait(const Pending& p) {
    // A binary heap, nearest on top, written out: the walk spends much of its time here.
    std::size_t i = m_pending.size();
    m_pending.push_back(p);
    while (i > 0) {
        const std::size_t parent = (i - 1) / 2;
        if (m_pending[parent].enter <= p.enter) break;
        m_pending[i] = m_pending[parent];
        i = parent;
    }
    m_pending[i] = p;
}

SceneQueries::Pending SceneQueries::nearest() {
    const Pending top = m_pending.front();
    const Pending last = m_pending.back();
    m_pending.pop_back();
    const std::size_t n = m_pending.size();
    std::size_t i = 0;
    while (n > 0) {
        std::size_t child = 2 * i + 1;
        if (child >= n) break;
        if (child + 1 < n && m_pending[child + 1].enter < m_pending[child].enter) ++child;
        if (last.enter <= m_pending[child].enter) break;
        m_pending[i] = m_pending[child];
        i = child;
    }
    if (n > 0) m_pending[i] = last;
    return top;
}

void SceneQueries::walkRay(RayQuery& q) {
    m_pending.clear();
    for (const btDbvt& set : m_bullet.broadphase.m_sets) {
        float at = 0.f;
        if (set.m_root &&
            q.slab.enters(set.m_root->volume.Mins(), set.m_root->volume.Maxs(), q.rayLength, at))
            wait({set.m_root, at, false});
    }
    while (!m_pending.empty()) {
        Pending p = nearest();
        const float reach = q.reach() + q.slack;
        if (p.enter > reach) break;
        // Down the nearer child while nothing waiting is nearer; the farther one waits.
        bool open = true;
        while (open && p.node->isinternal()) {
            Pending a{p.node->childs[0], 0.f, false}, b{p.node->childs[1], 0.f, false};
            const bool hitA = q.slab.enters(a.node->volume.Mins(), a.node->volume.Maxs(), reach, a.enter);
            const bool hitB = q.slab.enters(b.node->volume.Mins(), b.node->volume.Maxs(), reach, b.enter);
            if (hitA && hitB) {
                if (b.enter < a.enter) std::swap(a, b);
                wait(b);
                p = a;
            } else if (hitA || hitB) {
                p = hitA ? a : b;
            } else {
                open = false;
                break;
            }
            if (!m_pending.empty() && m_pending.front().enter < p.enter) {
                wait(p);
                open = false;
            }
        }
        if (!open) continue;
        const btCollisionObject& object = objectOf(*p.node);
        if (!p.shaped) {
            if (!objectAccepted(m_bodies, object, q.layerMask, q.includeTriggers)) continue;
            float at = p.enter;
            if (!shapeEntry(q, object, reach, at)) continue;
            if (!q.hits && at > p.enter && !m_pending.empty() && m_pending.front().enter < at) {
                wait({p.node, at, true}); // something waiting may be hit before this shape
                continue;
            }
        }
        btCollisionWorld::rayTestSingle(q.fromT, q.toT, const_cast<btCollisionObject*>(&object),
                                        object.getCollisionShape(), object.getWorldTransform(), q);
    }
}

// Where the ray enters a box or sphere widened a little (metres, at or before Bullet's own hit); false if
// it misses it within `reach` or starts well inside a box. Other shapes keep the entry of their bounding box.
bool SceneQueries::shapeEntry(const RayQuery& q, const btCollisionObject& object, float reach, float& at) {
    const btCollisionShape* shape = object.getCollisionShape();
    const btTransform& t = object.getWorldTransform();
    const btVector3 from = q.fromT.getOrigin();
    const btVector3 dir = toBt(q.direction);
    switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
        const auto* box = static_cast<const btBoxShape*>(shape);
        const btVector3 half = box->getHalfExtentsWithMargin();
        const btVector3 local = t.invXform(from);
        // From inside the box's core (without its rounded margin) Bullet's cast reports nothing: it runs
        // GJK without a penetration solver. (From inside a sphere it may report a hit at once.)
        const float core = box->getMargin() + q.slack;
        if (std::abs(local.x()) < half.x() - core && std::abs(local.y()) < half.y() - core &&
            std::abs(local.z()) < half.z() - core)
            return false;
        const btVector3 wide = half + btVector3(q.slack, q.slack, q.slack);
        const Slab slab{local, inverseOf(t.getBasis().transpose() * dir)};
        return slab.enters(-wide, wide, reach, at);
    }
    case SPHERE_SHAPE_PROXYTYPE: {
        const float radius = static_cast<const btSphereShape*>(shape)->getRadius() + q.slack;
        const btVector3 m = from - t.getOrigin();
        const float b = m.dot(dir);
        const float c = m.length2() - radius * radius;
        if (c > 0.f && b > 0.f) return false;
        const float disc = b * b - c;
        if (disc < 0.f) return false;
        at = std::max(0.f, -b - std::sqrt(disc));
        return at <= reach;
    }
    default:
        return true;
    }
}

std::optional<RaycastHit> SceneQueries::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                std::uint32_t layerMask, bool includeTriggers) {
    m_bodies.flush();
    const Vec3 dir = normalizedOrZero(direction);
    if (dir == Vec3(0.f) || !(maxDistance > 0.f)) return std::nullopt;
    const float length = std::min(maxDistance, kMaxRayLength);
    RayQuery q(m_bodies, layerMask, includeTriggers, origin, dir, length, nullptr);
    walkRay(q);
    if (q.bestSlot == kNoIndex) return std::nullopt;
    return q.hitOf(q.bestSlot, q.m_closestHitFraction, q.bestNormal);
}

void SceneQueries::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                              std::uint32_t layerMask, std::vector<RaycastHit>& out, bool includeTriggers) {
    out.clear();
    m_bodies.flush();
    const Vec3 dir = normalizedOrZero(direction);
    if (dir == Vec3(0.f) || !(maxDistance > 0.f)) return;
    const float length = std::min(maxDistance, kMaxRayLength);
    RayQuery q(m_bodies, layerMask, includeTriggers, origin, dir, length, &out);
    walkRay(q);
    std::sort(out.begin(), out.end(),
              [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
}

void SceneQueries::keepRoom() {
    // Each shape is found once (duplicates go below), so with room for every shape the list does not
    // grow when a blast catches more than any before it. Grown with the shapes, not at the next blast.
    const std::size_t shapes = m_bodies.shapes().capacity();
    if (m_found.capacity() < shapes) m_found.reserve(shapes);
}

void SceneQueries::overlapSphere(const Vec3& centre, float radius, std::uint32_t layerMask,
                                 std::vector<Collider*>& out, bool includeTriggers) {
    out.clear();
    m_bodies.flush();
    if (!(radius >= 0.f)) return;
    m_probeShape.setUnscaledRadius(std::max(radius, 1e-4f));
    const btVector3 c = toBt(centre);
    m_probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), c));
    const float r = m_probeShape.getRadius();
    const btVector3 lo = c - btVector3(r, r, r), hi = c + btVector3(r, r, r);
    const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    m_found.clear();
    keepRoom();
    OverlapQuery q(m_bodies, m_probe, m_found, layerMask, includeTriggers);
    m_nodes.clear();
    for (const btDbvt& set : m_bullet.broadphase.m_sets)
        if (set.m_root) m_nodes.push_back(set.m_root);
    while (!m_nodes.empty()) {
        const btDbvtNode* node = m_nodes.back();
        m_nodes.pop_back();
        if (!Intersect(node->volume, box)) continue;
        if (node->isinternal()) {
            m_nodes.push_back(node->childs[0]);
            m_nodes.push_back(node->childs[1]);
            continue;
        }
        const auto* proxy = static_cast<const btBroadphaseProxy*>(node->data);
        if (!TestAabbAgainstAabb2(lo, hi, proxy->m_aabbMin, proxy->m_aabbMax)) continue;
        const btCollisionObject& object = objectOf(*node);
        if (!objectAccepted(m_bodies, object, layerMask, includeTriggers)) continue;
        // The distances Bullet's sphere-box, sphere-sphere and capsule tests work out; anything else, or
        // a pair about to touch, goes to Bullet's pair test itself.
        const btCollisionShape* shape = object.getCollisionShape();
        const btTransform& t = object.getWorldTransform();
        float depth = 0.f, band = kExactBand;
        switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const auto* boxShape = static_cast<const btBoxShape*>(shape);
            const btVector3 half = boxShape->getHalfExtentsWithoutMargin();
            const btVector3 local = t.invXform(c);
            btVector3 closest = local;
            closest.setMax(-half);
            closest.setMin(half);
            depth = (local - closest).length() - (r + boxShape->getMargin());
            break;
        }
        case SPHERE_SHAPE_PROXYTYPE:
            depth =
                (c - t.getOrigin()).length() - (r + static_cast<const btSphereShape*>(shape)->getRadius());
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* capsule = static_cast<const btCapsuleShape*>(shape);
            const btVector3 axis = t.getBasis().getColumn(capsule->getUpAxis()) * capsule->getHalfHeight();
            depth =
                segmentDistance(c, t.getOrigin() - axis, t.getOrigin() + axis) - (r + capsule->getRadius());
            band = kCapsuleBand;
            break;
        }
        default:
            band = -1.f;
            break;
        }
        if (band < 0.f || std::abs(depth - kTouchTolerance) <= band) {
            m_bullet.dynamics.contactPairTest(&m_probe, const_cast<btCollisionObject*>(&object), q);
            continue;
        }
        if (depth > kTouchTolerance) continue;
        const int own = shape->getUserIndex();
        const std::uint32_t i = own >= 0 ? static_cast<std::uint32_t>(own) : m_bodies.slotOf(object, -1);
        if (m_bodies.accepts(i, layerMask, includeTriggers)) m_found.push_back(i);
    }
    std::sort(m_found.begin(), m_found.end(), [&](std::uint32_t a, std::uint32_t b) {
        return m_bodies.shapeAt(a).seq < m_bodies.shapeAt(b).seq;
    });
    m_found.erase(std::unique(m_found.begin(), m_found.end()), m_found.end());
    for (const std::uint32_t i : m_found)
        out.push_back(m_bodies.shapeAt(i).collider);
}

} // namespace engine::detail
