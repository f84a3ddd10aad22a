// The block arena behind Bullet's allocations and the particle buffers: blocks of every size come from
// its region, a block given back serves the next request of its class, and it refuses (never
// overlaps) what it has no room for.
#include "engine/core/block_arena.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using engine::BlockArena;

constexpr std::size_t kRegion = 64 * BlockArena::kChunk;
constexpr std::size_t kLargest = 4 * BlockArena::kChunk;

// Sizes that fall in a chunk shared by many blocks, in one of its own, and across several.
const std::size_t kSizes[] = {
    1, 16, 17, 80, 1000, 1025, 5000, 40000, BlockArena::kChunk, 3 * BlockArena::kChunk};

TEST(BlockArena, EveryBlockHoldsWhatWasAskedWithoutOverlappingAnother) {
    BlockArena arena(kRegion, kLargest);
    struct Held {
        std::byte* at;
        std::size_t size;
    };
    std::vector<Held> held;
    for (int round = 0; round < 3; ++round)
        for (const std::size_t size : kSizes) {
            auto* p = static_cast<std::byte*>(arena.allocate(size));
            ASSERT_NE(p, nullptr) << size;
            EXPECT_TRUE(arena.owns(p));
            EXPECT_GE(arena.blockSize(p), size);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << size;
            std::memset(p, static_cast<int>(held.size() & 0xff), size);
            held.push_back({p, size});
        }
    for (std::size_t i = 0; i < held.size(); ++i) // each still holds its own pattern
        for (std::size_t k = 0; k < held[i].size; ++k)
            ASSERT_EQ(held[i].at[k], static_cast<std::byte>(i & 0xff))
                << "block " << i << " of " << held[i].size;
}

TEST(BlockArena, AGivenBackBlockServesTheNextRequestOfItsClassWithoutCuttingMore) {
    BlockArena arena(kRegion, kLargest);
    for (const std::size_t size : kSizes) {
        void* first = arena.allocate(size);
        ASSERT_TRUE(arena.release(first));
        const std::size_t used = arena.usedBytes();
        EXPECT_EQ(arena.allocate(size), first) << size;
        EXPECT_EQ(arena.usedBytes(), used) << size;
    }
}

TEST(BlockArena, RefusesWhatItHasNoRoomForAndDisownsOthersBlocks) {
    BlockArena arena(kRegion, kLargest);
    EXPECT_EQ(arena.allocate(kLargest + BlockArena::kChunk), nullptr) << "above the largest block";
    ASSERT_NE(arena.allocate(16), nullptr); // its class takes a chunk
    std::vector<void*> blocks;
    while (void* p = arena.allocate(kLargest))
        blocks.push_back(p);
    EXPECT_EQ(blocks.size(), (kRegion / BlockArena::kChunk - 1) / (kLargest / BlockArena::kChunk));
    EXPECT_LT(arena.regionBytes() - arena.usedBytes(), kLargest);
    EXPECT_NE(arena.allocate(16), nullptr) << "a class's chunk taken before the region filled still serves";
    int onTheHeap = 0;
    EXPECT_FALSE(arena.owns(&onTheHeap));
    EXPECT_FALSE(arena.release(&onTheHeap));
    ASSERT_TRUE(arena.release(blocks.back()));
    EXPECT_EQ(arena.allocate(kLargest), blocks.back()) << "room again once a block is given back";
}

} // namespace
