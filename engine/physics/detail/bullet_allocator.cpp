#include "engine/physics/detail/bullet_allocator.h"

#include "engine/core/block_arena.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstdlib>
#include <mutex>

namespace engine::detail {

namespace {

// Address space, not memory: level 4 with a thousand fighters cuts 6 MiB of it, and what is never
// cut costs nothing.
constexpr std::size_t kRegionBytes = 32u << 20;

class Pool {
public:
    void* allocate(std::size_t size) {
        std::lock_guard lock(m_mutex);
        if (void* p = m_arena.allocate(size)) {
            ++m_stats.inUse;
            return p;
        }
        ++(size > kBulletLargestPooled ? m_stats.oversized : m_stats.spilled);
        return std::malloc(size);
    }

    void release(void* p) {
        if (!p) return;
        std::lock_guard lock(m_mutex);
        if (!m_arena.release(p)) {
            std::free(p); // from before the pool, or not from its region
            return;
        }
        --m_stats.inUse;
    }

    BulletPoolStats stats() {
        std::lock_guard lock(m_mutex);
        BulletPoolStats s = m_stats;
        s.regionBytes = m_arena.regionBytes();
        s.usedBytes = m_arena.usedBytes();
        return s;
    }

private:
    std::mutex m_mutex;
    BlockArena m_arena{kRegionBytes, kBulletLargestPooled};
    BulletPoolStats m_stats;
};

// Never destroyed: Bullet objects in statics may give their memory back after main returns.
Pool& pool() {
    static Pool* p = new Pool();
    return *p;
}

void* poolAllocate(std::size_t size) {
    return pool().allocate(size);
}
void poolFree(void* p) {
    pool().release(p);
}

} // namespace

void useBulletPool() {
    static const bool installed = [] {
        btAlignedAllocSetCustom(poolAllocate, poolFree);
        return true;
    }();
    (void)installed;
}

BulletPoolStats bulletPoolStats() {
    return pool().stats();
}

} // namespace engine::detail
