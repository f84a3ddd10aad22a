#include "engine/physics/detail/scene_queries.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>

namespace engine::detail {

namespace {

constexpr float kTouchTolerance = 1e-3f;
constexpr float kMaxRayLength = 1e5f;

// A body's own object passes the broadphase test; its shapes are checked one by one on a hit.
bool objectAccepted(const BodySync& bodies, const btCollisionObject& o, std::uint32_t mask, bool triggers) {
    if (o.getUserIndex() == kShapeObject)
        return bodies.accepts(static_cast<std::uint32_t>(o.getUserIndex2()), mask, triggers);
    return o.getUserIndex() == kBodyObject;
}

} // namespace

struct SceneQueries::RayQuery final : btCollisionWorld::RayResultCallback {
    RayQuery(const BodySync& b, std::uint32_t mask, bool triggers, const Vec3& from, const Vec3& dir,
             float length, std::vector<RaycastHit>* all)
        : bodies(b), layerMask(mask), includeTriggers(triggers), origin(from), direction(dir),
          rayLength(length), hits(all) {
        // Bullet's default convex ray test reports hits beside rotated boxes; GJK does not.
        m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return objectAccepted(bodies, *static_cast<const btCollisionObject*>(proxy->m_clientObject),
                              layerMask, includeTriggers);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Bullet names a compound's child by its index in the triangle slot.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        const std::uint32_t i = bodies.slotOf(*r.m_collisionObject, child);
        if (!bodies.accepts(i, layerMask, includeTriggers)) return m_closestHitFraction;
        const btVector3 normal =
            normalInWorldSpace ? r.m_hitNormalLocal
                               : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        RaycastHit hit;
        hit.distance = r.m_hitFraction * rayLength;
        hit.point = origin + direction * hit.distance;
        hit.normal = toVec(normal.normalized());
        hit.collider = bodies.shapeAt(i).collider;
        hit.entity = hit.collider->entity();
        hit.rigidbody = bodies.bodyComponent(i);
        if (hits) {
            hits->push_back(hit);
            return m_closestHitFraction;
        }
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        best = hit;
        return r.m_hitFraction;
    }

    const BodySync& bodies;
    std::uint32_t layerMask;
    bool includeTriggers;
    Vec3 origin;
    Vec3 direction;
    float rayLength;
    std::vector<RaycastHit>* hits;
    RaycastHit best;
};

struct SceneQueries::OverlapQuery final : btCollisionWorld::ContactResultCallback {
    OverlapQuery(const BodySync& b, const btCollisionObject& p, std::vector<std::uint32_t>& out,
                 std::uint32_t mask, bool triggers)
        : bodies(b), probe(p), found(out), layerMask(mask), includeTriggers(triggers) {
        m_closestDistanceThreshold = kTouchTolerance;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return objectAccepted(bodies, *static_cast<const btCollisionObject*>(proxy->m_clientObject),
                              layerMask, includeTriggers);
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

SceneQueries::SceneQueries(BodySync& bodies, btCollisionWorld& world) : m_bodies(bodies), m_world(world) {
    m_probe.setCollisionShape(&m_probeShape);
}

std::optional<RaycastHit> SceneQueries::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                std::uint32_t layerMask, bool includeTriggers) {
    m_bodies.flush();
    const Vec3 dir = normalizedOrZero(direction);
    if (dir == Vec3(0.f) || !(maxDistance > 0.f)) return std::nullopt;
    const float length = std::min(maxDistance, kMaxRayLength);
    RayQuery q(m_bodies, layerMask, includeTriggers, origin, dir, length, nullptr);
    m_world.rayTest(toBt(origin), toBt(origin + dir * length), q);
    if (!q.hasHit()) return std::nullopt;
    return q.best;
}

void SceneQueries::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                              std::uint32_t layerMask, std::vector<RaycastHit>& out, bool includeTriggers) {
    out.clear();
    m_bodies.flush();
    const Vec3 dir = normalizedOrZero(direction);
    if (dir == Vec3(0.f) || !(maxDistance > 0.f)) return;
    const float length = std::min(maxDistance, kMaxRayLength);
    RayQuery q(m_bodies, layerMask, includeTriggers, origin, dir, length, &out);
    m_world.rayTest(toBt(origin), toBt(origin + dir * length), q);
    std::sort(out.begin(), out.end(),
              [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
}

void SceneQueries::overlapSphere(const Vec3& centre, float radius, std::uint32_t layerMask,
                                 std::vector<Collider*>& out, bool includeTriggers) {
    out.clear();
    m_bodies.flush();
    if (!(radius >= 0.f)) return;
    m_probeShape.setUnscaledRadius(std::max(radius, 1e-4f));
    m_probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
    m_found.clear();
    OverlapQuery q(m_bodies, m_probe, m_found, layerMask, includeTriggers);
    m_world.contactTest(&m_probe, q);
    std::sort(m_found.begin(), m_found.end(), [&](std::uint32_t a, std::uint32_t b) {
        return m_bodies.shapeAt(a).seq < m_bodies.shapeAt(b).seq;
    });
    m_found.erase(std::unique(m_found.begin(), m_found.end()), m_found.end());
    for (const std::uint32_t i : m_found)
        out.push_back(m_bodies.shapeAt(i).collider);
}

} // namespace engine::detail
