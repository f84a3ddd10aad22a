// The Bullet objects behind one physics world, made and torn down together: collision pools, the
// dispatcher, the broadphase, the solver and the island-ordered dynamics world.
#pragma once

#include "engine/physics/detail/island_ordered_world.h"
#include "engine/physics/detail/quiet_statics_broadphase.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

namespace engine::detail {

struct BulletWorld {
    BulletWorld() {
        dynamics.setGravity(btVector3(0.f, -9.81f, 0.f));
        // Static shapes only move when their entity does; their boxes are refreshed then.
        dynamics.setForceUpdateAllAabbs(false);
    }
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    static btDefaultCollisionConstructionInfo poolSizes() {
        // Large enough pools that contacts come from them instead of the heap during play.
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 16384;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 16384;
        return info;
    }

    btDefaultCollisionConfiguration config{poolSizes()};
    btCollisionDispatcher dispatcher{&config};
    QuietStaticsBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    IslandOrderedWorld dynamics{&dispatcher, &broadphase, &solver, &config};
};

} // namespace engine::detail
