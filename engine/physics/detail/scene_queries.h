// Scene queries on the shapes as of the last sync: rays (nearest hit or every hit) and overlap
// spheres, filtered by layer mask and trigger choice. They walk the broadphase trees themselves: a ray
// visits boxes nearest first and stops at the nearest hit so far, and an overlap decides the usual
// primitive pairs by the distance Bullet's own pair test computes, without building a pair for each.
#pragma once

#include "engine/physics/detail/body_sync.h"
#include "engine/physics/detail/bullet_world.h"
#include "engine/physics/physics_world.h"

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <optional>
#include <vector>

struct btDbvtNode;

namespace engine::detail {

class SceneQueries {
public:
    SceneQueries(BodySync& bodies, BulletWorld& bullet);
    SceneQueries(const SceneQueries&) = delete;
    SceneQueries& operator=(const SceneQueries&) = delete;

    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                      std::uint32_t layerMask, bool includeTriggers);
    void raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask,
                    std::vector<RaycastHit>& out, bool includeTriggers);
    void overlapSphere(const Vec3& centre, float radius, std::uint32_t layerMask, std::vector<Collider*>& out,
                       bool includeTriggers);
    // Room for every shape in the overlap's own list, grown as the shapes are.
    void keepRoom();

private:
    struct RayQuery;
    struct OverlapQuery;
    struct Pending {
        const btDbvtNode* node;
        float enter; // metres along the ray where the node's box (or shape) begins
        bool shaped; // a leaf queued again at its shape's own entry
    };

    void wait(const Pending& p);
    Pending nearest();
    void walkRay(RayQuery& q);
    static bool shapeEntry(const RayQuery& q, const btCollisionObject& object, float reach, float& at);

    BodySync& m_bodies;
    BulletWorld& m_bullet;
    btSphereShape m_probeShape{1.f};
    btCollisionObject m_probe; // never in the world: contact tests take it as it is
    std::vector<std::uint32_t> m_found;
    std::vector<Pending> m_pending;         // the ray walk's stack, kept between queries
    std::vector<const btDbvtNode*> m_nodes; // the overlap walk's
};

} // namespace engine::detail
