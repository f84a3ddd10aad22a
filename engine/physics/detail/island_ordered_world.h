// Bullet's dynamics world with its manifolds put in island order before each solve.
//
// Bullet's island pass sorts the manifolds by island each step with a quicksort that takes the middle
// one as pivot. The dispatcher keeps them in the order they were made, in runs (every body on the
// ground, then every body on the one below it), so the middle one is the smallest island and the sort
// turns quadratic. Handed manifolds already in island order, it stays at n log n.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <vector>

namespace engine::detail {

class IslandOrderedWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    void solveConstraints(btContactSolverInfo& info) override;

private:
    // A stable counting sort on the islands Bullet has just worked out for this step.
    void orderManifoldsByIsland();

    std::vector<int> m_keys, m_starts;
    std::vector<btPersistentManifold*> m_sorted;
};

} // namespace engine::detail
