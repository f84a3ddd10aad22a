// Bullet's tree broadphase, but a static shape the game moves (a fighter the crowd walks) is re-placed
// in its tree without querying both trees for new pairs, as Bullet does for any object that moves.
//
// Static shapes never pair with static shapes, so each pair one can be in has a non-static member. While
// statics are being moved, the awake non-static objects (a handful: the hero, rounds in the air, the
// triggers that ride on bodies) query the trees each step instead, so a static walking into a body that
// stands still still makes its pair that step. A crowd of a thousand made a thousand queries a step.
#pragma once

#include <btBulletCollisionCommon.h>

#include <vector>

namespace engine::detail {

class QuietStaticsBroadphase final : public btDbvtBroadphase {
public:
    // Room for more bodies and riding triggers than a fight has at once, so a new high of rounds in
    // the air does not grow the list during play.
    QuietStaticsBroadphase() { m_others.reserve(1024); }

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                   void* userPtr, int group, int mask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;

private:
    std::vector<btDbvtProxy*> m_others; // the proxies that can pair with a quiet static
    bool m_staticsMoved = false;        // since the last step's pairs were found
};

} // namespace engine::detail
