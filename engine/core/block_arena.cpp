/*
 * Serves requests by rounding each size up to a size class and taking, in order, a block given
 * back to that class, the rest of its current chunk, or fresh chunks from the region. Chunks are
 * handed out front to back and stay with their class until the arena goes. Releasing finds the
 * class from the block's address through the chunk table, so blocks carry no header.
 */
#include "engine/core/block_arena.h"

#include "engine/core/check.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

namespace {
// Steps of 16 bytes to 128, then four to each doubling: a block wastes at most a fifth of itself.
// Blocks above half a chunk take whole chunks, counted the same way.
std::vector<std::size_t> classSizes(std::size_t largest) {
    std::vector<std::size_t> sizes;
    for (std::size_t s = 16; s <= 128; s += 16)
        sizes.push_back(s);
    // Bases 128 to 16384 give 160, 192, 224, 256, then 320 and so on up to 32768, so a request for
    // 129 bytes gets 160.
    for (std::size_t base = 128; base < BlockArena::kChunk / 2; base *= 2)
        for (std::size_t quarter = 1; quarter <= 4; ++quarter)
            sizes.push_back(base + base / 4 * quarter);
    // Counts run 1 to 8, then 10, 12, 15, growing by a quarter, until one class reaches `largest`.
    for (std::size_t chunks = 1; sizes.back() < largest; chunks += std::max<std::size_t>(1, chunks / 4))
        sizes.push_back(chunks * BlockArena::kChunk);
    return sizes;
}
} // namespace

BlockArena::BlockArena(std::size_t regionBytes, std::size_t largest) {
    for (const std::size_t size : classSizes(largest))
        m_classes.push_back({size, size >= kChunk ? size / kChunk : 0});
    check(m_classes.size() < kNoClass, "BlockArena: {} size classes, at most {}", m_classes.size(),
          kNoClass - 1);
    for (std::size_t chunks = regionBytes / kChunk; chunks > 0; chunks /= 2) {
        // Not written here: the pages stay uncommitted until a block on them is used.
        m_allocation = std::malloc((chunks + 1) * kChunk);
        if (!m_allocation) continue;
        const auto at = reinterpret_cast<std::uintptr_t>(m_allocation);
        // Rounding up to a chunk boundary can skip almost a chunk, which the extra one in the
        // allocation covers.
        m_region = reinterpret_cast<std::byte*>((at + kChunk - 1) / kChunk * kChunk);
        m_chunks = chunks;
        break;
    }
    m_chunkClass.assign(m_chunks, kNoClass);
}

BlockArena::~BlockArena() {
    std::free(m_allocation);
}

std::size_t BlockArena::classOf(std::size_t size) const {
    const auto it = std::lower_bound(m_classes.begin(), m_classes.end(), size,
                                     [](const SizeClass& c, std::size_t s) { return c.size < s; });
    return static_cast<std::size_t>(it - m_classes.begin());
}

std::byte* BlockArena::takeChunks(std::size_t count, std::size_t sizeClass) {
    if (m_chunks - m_nextChunk < count) return nullptr;
    const std::size_t first = m_nextChunk;
    m_nextChunk += count;
    // Only the first chunk is marked, so chunkOf rejects an address in a later chunk of a large
    // block.
    m_chunkClass[first] = static_cast<std::uint8_t>(sizeClass);
    return m_region + first * kChunk;
}

void* BlockArena::allocate(std::size_t size) {
    const std::size_t c = classOf(std::max<std::size_t>(size, 1));
    if (c == m_classes.size()) return nullptr;
    SizeClass& sc = m_classes[c];
    if (FreeBlock* b = sc.free) {
        sc.free = b->next;
        return b;
    }
    if (sc.chunks > 0) return takeChunks(sc.chunks, c);
    // A new class has both pointers null, so its first request also lands here.
    if (static_cast<std::size_t>(sc.end - sc.next) < sc.size) {
        std::byte* chunk = takeChunks(1, c);
        if (!chunk) return nullptr;
        sc.next = chunk;
        // The end is a whole number of blocks: 160-byte blocks fill 65440 of 65536 bytes, and the
        // last 96 stay unused.
        sc.end = chunk + kChunk / sc.size * sc.size;
    }
    std::byte* block = sc.next;
    sc.next += sc.size;
    return block;
}

bool BlockArena::owns(const void* block) const {
    const auto* at = static_cast<const std::byte*>(block);
    return m_region && at >= m_region && at < m_region + m_chunks * kChunk;
}

// The block must lie in the region, since the offset is not range-checked here.
std::size_t BlockArena::chunkOf(const void* block) const {
    const std::size_t chunk =
        static_cast<std::size_t>(static_cast<const std::byte*>(block) - m_region) / kChunk;
    check(m_chunkClass[chunk] != kNoClass, "BlockArena: {} is not the start of a block it handed out", block);
    return chunk;
}

bool BlockArena::release(void* block) {
    if (!owns(block)) return false;
    SizeClass& sc = m_classes[m_chunkClass[chunkOf(block)]];
    // The link overwrites the block's first bytes; the smallest class, 16 bytes, has room for it.
    auto* b = static_cast<FreeBlock*>(block);
    b->next = sc.free;
    sc.free = b;
    return true;
}

std::size_t BlockArena::blockSize(const void* block) const {
    return m_classes[m_chunkClass[chunkOf(block)]].size;
}

} // namespace engine
