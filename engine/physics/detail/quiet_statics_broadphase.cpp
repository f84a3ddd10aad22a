#include "engine/physics/detail/quiet_statics_broadphase.h"

#include <algorithm>

namespace engine::detail {

namespace {

// A static object in the static group that collides with no static: the only kind re-placed quietly.
// Not a kinematic body (Bullet flags those static too): awake, it has to find the bodies asleep it walks
// into, and those never look.
bool quiet(const btBroadphaseProxy& proxy) {
    const auto* object = static_cast<const btCollisionObject*>(proxy.m_clientObject);
    const int statics = btBroadphaseProxy::StaticFilter;
    return object && object->isStaticObject() && !object->isKinematicObject() &&
           proxy.m_collisionFilterGroup == statics && (proxy.m_collisionFilterMask & statics) == 0;
}

// Hands each overlap a tree query finds to the pair cache, which drops the ones the filters refuse and
// those it already holds.
struct PairFinder final : btDbvt::ICollide {
    explicit PairFinder(btOverlappingPairCache& pairs) : cache(pairs) {}
    void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        if (a == b) return;
        cache.addOverlappingPair(static_cast<btDbvtProxy*>(a->data), static_cast<btDbvtProxy*>(b->data));
    }
    btOverlappingPairCache& cache;
};

} // namespace

btBroadphaseProxy* QuietStaticsBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                                       int shapeType, void* userPtr, int group, int mask,
                                                       btDispatcher* dispatcher) {
    btBroadphaseProxy* proxy =
        btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher);
    // Only those that can pair with a static have to look for the quiet ones (not kinematic bodies).
    if (!quiet(*proxy) && (mask & btBroadphaseProxy::StaticFilter) != 0) {
        m_others.push_back(static_cast<btDbvtProxy*>(proxy));
        if (m_awake.capacity() < m_others.capacity())
            m_awake.reserve(m_others.capacity()); // made here, not in a step
    }
    return proxy;
}

void QuietStaticsBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    if (quiet(*proxy)) {
        std::erase(m_moved, proxy);
    } else if (const auto it = std::find(m_others.begin(), m_others.end(), proxy); it != m_others.end()) {
        *it = m_others.back();
        m_others.pop_back();
    }
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void QuietStaticsBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin,
                                     const btVector3& aabbMax, btDispatcher* dispatcher) {
    if (!quiet(*absproxy)) return btDbvtBroadphase::setAabb(absproxy, aabbMin, aabbMax, dispatcher);
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    // It stays in the tree it is in: taking a resting one out of the resting tree and putting it back two
    // steps after its last move (as Bullet does) cost a walking crowd more than the queries saved.
    btDbvt& tree = m_sets[proxy->stage == STAGECOUNT ? FIXED_SET : DYNAMIC_SET];
    btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    tree.update(proxy->leaf, box);
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    // Bullet's clean-up drops the pairs it has left: it looks at as many pairs a step as there were
    // new overlaps, which Bullet's own queries would have counted for each move.
    m_needcleanup = true;
    ++m_newpairs;
    // Past the list's room (a static moved by many syncs between two steps is in it as often), the awake
    // objects look instead: the list never grows during play.
    if (m_moved.size() < m_moved.capacity())
        m_moved.push_back(proxy);
    else
        m_movedPastRoom = true;
    m_staticsMoved = true;
}

void QuietStaticsBroadphase::findPairs(btDbvtProxy& proxy) {
    PairFinder finder(*m_paircache);
    for (btDbvt& tree : m_sets)
        tree.collideTTpersistentStack(tree.m_root, proxy.leaf, finder);
}

void QuietStaticsBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    if (m_staticsMoved) {
        m_awake.clear();
        for (btDbvtProxy* proxy : m_others) // a sleeping body and a static have nothing to work out
            if (static_cast<const btCollisionObject*>(proxy->m_clientObject)->isActive())
                m_awake.push_back(proxy);
        const bool fewerMoved = !m_movedPastRoom && m_moved.size() < m_awake.size();
        for (btDbvtProxy* proxy : fewerMoved ? m_moved : m_awake)
            findPairs(*proxy);
        m_moved.clear();
        m_movedPastRoom = m_staticsMoved = false;
    }
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

} // namespace engine::detail
