// Bullet's small allocations (broadphase tree nodes, collision objects, compound shapes) come from
// size-class free lists that keep what is given back, so a steady game frame takes nothing from the heap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine::detail {

// Hands Bullet's allocation hooks to the pool; once per process, before or after Bullet has allocated
// (a block that did not come from the pool goes back to the C heap).
void useBulletPool();
struct BulletPoolUser {
    BulletPoolUser() { useBulletPool(); }
};

struct BulletPoolStats {
    std::uint64_t slabs = 0;  // blocks of pool memory taken from the heap
    std::uint64_t passed = 0; // allocations too large for the pool, handed to the C heap
    std::uint64_t inUse = 0;  // pool blocks handed out and not given back
};
BulletPoolStats bulletPoolStats();

} // namespace engine::detail
