// A warm spawn and removal of a template allocates nothing: every heap call of the program is counted
// (operator new and the C heap, so Bullet's and the particle buffers' allocations are seen too).
#include "alloc_counter.h"
#include "support/game_world.h"

#include "engine/core/world.h"
#include "engine/render/particle_system.h"
#include "engine/scene/scene_manager.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kFrameNs = 16'666'667;

struct SpawnCase {
    const char* templ;
    const char* why;
};

// The soldier's round (DamageShoot, mover, rigid body, collider, renderer), what it leaves on a hit
// (particles, children removed on their own timers) and a bigger tree with a nav agent and a wreck.
const SpawnCase kCases[] = {
    {"bullet_enemy", "a soldier's round"},
    {"Rocket", "an explosive round"},
    {"Spark", "a particle effect with a child"},
    {"Explosion", "an explosion's particles, light and sound"},
};

void PrintTo(const SpawnCase& c, std::ostream* out) {
    *out << c.templ;
}

class WarmSpawn : public ::testing::TestWithParam<SpawnCase> {};

// Spawns far out in the sky so nothing is hit, and removes the copy the next frame.
std::uint64_t spawnAndRemove(test::GameWorld& game, const char* name, int times) {
    engine::World& w = game.world();
    const std::uint64_t before = bench::allocationCount();
    for (int i = 0; i < times; ++i) {
        const engine::Entity e =
            w.scenes().spawn(engine::TemplateRef{name}, engine::Vec3(0.f, 500.f + static_cast<float>(i), 0.f),
                             engine::Quat(1.f, 0.f, 0.f, 0.f));
        EXPECT_TRUE(e.valid()) << name;
        w.frame(kFrameNs);
        w.remove(e);
        w.frame(kFrameNs);
        EXPECT_FALSE(e.valid()) << name << " still there after its removal";
    }
    return bench::allocationCount() - before;
}

TEST_P(WarmSpawn, SpawnAndRemoveOfAWarmTemplateAllocateNothing) {
    test::GameWorld game;
    engine::World& w = game.world();
    w.frames(3);
    spawnAndRemove(game, GetParam().templ, 20); // warm-up: pools, slots and caches reach their size
    EXPECT_EQ(spawnAndRemove(game, GetParam().templ, 20), 0u) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(Templates, WarmSpawn, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.templ); });

// Several copies alive at once, of every case in turn, so slots change roles (a round's slot becomes
// an explosion's root with seven children) and the entity slots grow while warming up.
TEST(WarmSpawn, CopiesOfEveryTemplateAliveTogetherReuseEachOthersSlots) {
    test::GameWorld game;
    engine::World& w = game.world();
    w.frames(3);
    std::vector<engine::Entity> alive;
    alive.reserve(64);
    const auto round = [&] {
        for (const SpawnCase& c : kCases)
            for (int i = 0; i < 3; ++i)
                alive.push_back(w.scenes().spawn(engine::TemplateRef{c.templ}, engine::Vec3(0.f, 600.f, 0.f),
                                                 engine::Quat(1.f, 0.f, 0.f, 0.f)));
        w.frame(kFrameNs);
        for (std::size_t i = alive.size(); i-- > 0;) // the last spawned freed first, unlike their order
            w.remove(alive[i]);
        alive.clear();
        w.frames(300); // what they left behind (debris, effects on their timers) is gone too
    };
    for (int i = 0; i < 5; ++i)
        round();
    const std::uint64_t before = bench::allocationCount();
    for (int i = 0; i < 5; ++i)
        round();
    EXPECT_EQ(bench::allocationCount() - before, 0u);
}

// A muzzle flash shown and hidden: turning a live tree off and on lists its components each time.
TEST(WarmActivity, TurningATreeOffAndOnAllocatesNothing) {
    test::GameWorld game;
    engine::World& w = game.world();
    const engine::Entity e = w.createEntity("Gun");
    const engine::Entity flash = w.createEntity("Flash", e);
    e.addComponent<engine::ParticleSystem>();
    flash.addComponent<engine::ParticleSystem>();
    w.frames(3);
    const auto toggle = [&] {
        e.setActive(false);
        w.frame(kFrameNs);
        e.setActive(true);
        w.frame(kFrameNs);
    };
    toggle(); // warm-up
    const std::uint64_t before = bench::allocationCount();
    for (int i = 0; i < 5; ++i)
        toggle();
    EXPECT_EQ(bench::allocationCount() - before, 0u);
}

} // namespace
