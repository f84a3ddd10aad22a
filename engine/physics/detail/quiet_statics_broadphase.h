// Bullet's tree broadphase, but a static shape the game moves (a fighter the crowd walks) is re-placed
// in its tree without querying both trees for new pairs at once, as Bullet does for any object moved.
//
// Static shapes never pair with static shapes, so each pair one can be in has a non-static member. Once a
// step, before the pairs are used, whichever side is fewer looks for them: the statics moved since the
// last step, or the awake non-static objects (the hero, rounds in the air, the triggers that ride on
// bodies). A crowd of a thousand walking round one hero made a thousand queries a step; where a few
// statics move among many bodies, the statics look, as Bullet's own queries did.
#pragma once

#include <btBulletCollisionCommon.h>

#include <vector>

namespace engine::detail {

class QuietStaticsBroadphase final : public btDbvtBroadphase {
public:
    // Room for more bodies and riding triggers than a fight has at once, so a new high of rounds in
    // the air does not grow the list during play.
    QuietStaticsBroadphase() {
        m_others.reserve(1024);
        m_moved.reserve(4096);
        m_awake.reserve(1024);
    }

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                   void* userPtr, int group, int mask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;

private:
    void findPairs(btDbvtProxy& proxy);

    std::vector<btDbvtProxy*> m_others; // the proxies that can pair with a quiet static
    std::vector<btDbvtProxy*> m_moved;  // quiet statics moved since the last step's pairs were found
    std::vector<btDbvtProxy*> m_awake;  // those of m_others awake this step
    bool m_staticsMoved = false;
    bool m_movedPastRoom = false;
};

} // namespace engine::detail
