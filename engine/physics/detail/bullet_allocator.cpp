#include "engine/physics/detail/bullet_allocator.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace engine::detail {

namespace {

// Bullet asks for its own alignment on top (size + 16 + a pointer), so a 56-byte tree node is an
// 80-byte request: the classes are spaced to fit its objects without much waste.
constexpr std::array<std::size_t, 8> kClasses{32, 64, 96, 128, 192, 256, 512, 1024};
constexpr std::size_t kSlabBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

class Pool {
public:
    void* allocate(std::size_t size) {
        const std::size_t c = classOf(size);
        std::lock_guard lock(m_mutex);
        if (c == kClasses.size()) {
            ++m_stats.passed;
            return std::malloc(size);
        }
        if (!m_free[c]) refill(c);
        if (!m_free[c]) return nullptr;
        FreeBlock* b = m_free[c];
        m_free[c] = b->next;
        ++m_stats.inUse;
        return b;
    }

    void release(void* p) {
        if (!p) return;
        std::lock_guard lock(m_mutex);
        const auto c = slabClassOf(p);
        if (!c) {
            std::free(p); // from before the pool, or too large for it
            return;
        }
        auto* b = static_cast<FreeBlock*>(p);
        b->next = m_free[*c];
        m_free[*c] = b;
        --m_stats.inUse;
    }

    BulletPoolStats stats() {
        std::lock_guard lock(m_mutex);
        return m_stats;
    }

private:
    struct Slab {
        std::byte* begin;
        std::size_t sizeClass;
    };

    static std::size_t classOf(std::size_t size) {
        return static_cast<std::size_t>(std::lower_bound(kClasses.begin(), kClasses.end(), size) -
                                        kClasses.begin());
    }

    // The slab a pointer lies in, kept sorted by address; none for a block of the C heap.
    const std::size_t* slabClassOf(const void* p) const {
        const auto* at = static_cast<const std::byte*>(p);
        auto it = std::upper_bound(m_slabs.begin(), m_slabs.end(), at,
                                   [](const std::byte* a, const Slab& s) { return a < s.begin; });
        if (it == m_slabs.begin()) return nullptr;
        --it;
        return at < it->begin + kSlabBytes ? &it->sizeClass : nullptr;
    }

    void refill(std::size_t c) {
        auto* slab = static_cast<std::byte*>(std::aligned_alloc(16, kSlabBytes));
        if (!slab) return;
        ++m_stats.slabs;
        const Slab s{slab, c};
        m_slabs.insert(std::upper_bound(m_slabs.begin(), m_slabs.end(), s,
                                        [](const Slab& a, const Slab& b) { return a.begin < b.begin; }),
                       s);
        const std::size_t size = kClasses[c];
        for (std::size_t offset = kSlabBytes / size * size; offset >= size; offset -= size) {
            auto* b = reinterpret_cast<FreeBlock*>(slab + offset - size); // handed out in address order
            b->next = m_free[c];
            m_free[c] = b;
        }
    }

    std::mutex m_mutex;
    std::array<FreeBlock*, kClasses.size()> m_free{};
    std::vector<Slab> m_slabs;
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
