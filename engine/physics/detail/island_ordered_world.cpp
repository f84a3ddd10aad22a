#include "engine/physics/detail/island_ordered_world.h"

#include <LinearMath/btPoolAllocator.h>

#include <algorithm>
#include <cstddef>

namespace engine::detail {

namespace {
// Bullet's island of a manifold: its first body's, or the second's if the first has none (static).
int islandOf(const btPersistentManifold& m) {
    const int tag = m.getBody0()->getIslandTag();
    return tag >= 0 ? tag : m.getBody1()->getIslandTag();
}
} // namespace

void IslandOrderedWorld::solveConstraints(btContactSolverInfo& info) {
    orderManifoldsByIsland();
    btDiscreteDynamicsWorld::solveConstraints(info);
}

void IslandOrderedWorld::orderManifoldsByIsland() {
    const int count = m_dispatcher1->getNumManifolds();
    btPersistentManifold** manifolds = m_dispatcher1->getInternalManifoldPointer();
    if (m_keys.capacity() < static_cast<std::size_t>(count)) {
        // Room for as many as Bullet's manifold pool holds, so a new high of contacts in play grows
        // neither list (more than that and Bullet itself goes to the heap for them).
        const std::size_t room = std::max<std::size_t>(
            static_cast<std::size_t>(count),
            static_cast<std::size_t>(m_dispatcher1->getInternalManifoldPool()->getMaxCount()));
        m_keys.reserve(room);
        m_sorted.reserve(room);
        m_starts.reserve(2 * static_cast<std::size_t>(getNumCollisionObjects()) + 2);
    }
    m_keys.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        m_keys[i] = islandOf(*manifolds[i]) + 1; // no island (-1) first
    if (std::is_sorted(m_keys.begin(), m_keys.end())) return;
    // An island's tag is below the number of objects: room for them all, so a new highest tag in a
    // steady frame (a body that leaves one island) does not grow the list.
    const std::size_t tags = static_cast<std::size_t>(getNumCollisionObjects()) + 2;
    if (m_starts.capacity() < tags) m_starts.reserve(std::max(tags, 2 * m_starts.capacity()));
    m_starts.assign(static_cast<std::size_t>(*std::max_element(m_keys.begin(), m_keys.end())) + 2, 0);
    for (const int key : m_keys)
        ++m_starts[key + 1];
    for (std::size_t k = 1; k < m_starts.size(); ++k)
        m_starts[k] += m_starts[k - 1];
    m_sorted.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        m_sorted[m_starts[m_keys[i]]++] = manifolds[i];
    for (int i = 0; i < count; ++i) {
        manifolds[i] = m_sorted[i];
        manifolds[i]->m_index1a = i; // the dispatcher finds a manifold's slot by it on release
    }
}

} // namespace engine::detail
