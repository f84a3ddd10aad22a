// Scene queries on the shapes as of the last sync: rays (nearest hit or every hit) and overlap
// spheres, filtered by layer mask and trigger choice, through Bullet's broadphase.
#pragma once

#include "engine/physics/detail/body_sync.h"
#include "engine/physics/physics_world.h"

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace engine::detail {

class SceneQueries {
public:
    SceneQueries(BodySync& bodies, btCollisionWorld& world);
    SceneQueries(const SceneQueries&) = delete;
    SceneQueries& operator=(const SceneQueries&) = delete;

    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                      std::uint32_t layerMask, bool includeTriggers);
    void raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask,
                    std::vector<RaycastHit>& out, bool includeTriggers);
    void overlapSphere(const Vec3& centre, float radius, std::uint32_t layerMask, std::vector<Collider*>& out,
                       bool includeTriggers);

private:
    struct RayQuery;
    struct OverlapQuery;

    BodySync& m_bodies;
    btCollisionWorld& m_world;
    btSphereShape m_probeShape{1.f};
    btCollisionObject m_probe; // never in the world: contact tests take it as it is
    std::vector<std::uint32_t> m_found;
};

} // namespace engine::detail
