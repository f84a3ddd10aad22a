// More alive at once than ever before, yet still within what the world has room for, allocates
// nothing: entity slots come a batch at a time, and a pool's step lists, their runs and the world's
// lists of components have room for every slot of the pool's blocks.
#include "alloc_counter.h"
#include "support/test_world.h"

#include "engine/core/world.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t kFrameNs = 16'666'667;

// Ticks every frame and physics tick, so it sits on two step lists.
struct Ticker : engine::Behaviour {
    int ticks = 0;
    void onFrameTick() { ++ticks; }
    void onPhysicsTick() { ++ticks; }
    static void describe(engine::Describe<Ticker>&) {}
};

struct HighCase {
    int warm;   // alive at once while warming up
    int higher; // alive at once afterwards: a new high
    const char* why;
};

void PrintTo(const HighCase& c, std::ostream* out) {
    *out << c.warm << " then " << c.higher;
}

const HighCase kHighs[] = {
    {1, 40, "the first few, then a burst"},
    {8, 60, "a salvo several times the size of any before"},
    {30, 31, "one more than ever"},
};

class NewHigh : public ::testing::TestWithParam<HighCase> {};

// Each its own root, removed together the next frame.
void wave(engine::World& w, std::vector<engine::Entity>& alive, int count) {
    alive.clear();
    for (int i = 0; i < count; ++i) {
        alive.push_back(w.createEntity("Round"));
        alive.back().addComponent<Ticker>();
    }
    w.frame(kFrameNs);
    for (const engine::Entity e : alive)
        w.remove(e);
    w.frame(kFrameNs);
}

TEST_P(NewHigh, MoreAliveThanEverBeforeAllocatesNothing) {
    test::TestWorld t;
    t.registry.add<Ticker>("Ticker");
    engine::World& w = t.make();
    std::vector<engine::Entity> alive;
    alive.reserve(128);
    for (int i = 0; i < 3; ++i) // warm-up: every list has been used at this size
        wave(w, alive, GetParam().warm);
    const std::uint64_t before = bench::allocationCount();
    wave(w, alive, GetParam().higher);
    EXPECT_EQ(bench::allocationCount() - before, 0u) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(Waves, NewHigh, ::testing::ValuesIn(kHighs));

} // namespace
