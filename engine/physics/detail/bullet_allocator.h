// Bullet's allocations (broadphase tree nodes, collision objects, the pair cache, the solver's arrays)
// come from a block arena reserved when the first physics world is made, whose size classes keep what
// is given back: a steady game frame takes nothing from the heap, even in a step with more contacts
// than any before (Bullet's arrays double as they grow, and the doubled block is cut from the region).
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

// The largest block the region serves; above it (Bullet's own manifold and algorithm pools, made with
// the world) blocks come from the C heap.
inline constexpr std::size_t kBulletLargestPooled = 4u << 20;

struct BulletPoolStats {
    std::size_t regionBytes = 0; // reserved address space
    std::size_t usedBytes = 0;   // cut from it so far
    std::uint64_t oversized = 0; // blocks above kBulletLargestPooled, from the C heap
    std::uint64_t spilled = 0;   // blocks the region had no room left for, from the C heap
    std::uint64_t inUse = 0;     // pool blocks handed out and not given back
};
BulletPoolStats bulletPoolStats();

} // namespace engine::detail
