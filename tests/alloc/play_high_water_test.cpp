// A level keeps reaching new highs long after its start: more sparks alive at once than ever, a step
// with more contacts than any before it, the first copy of a bigger template, the hero's powers
// running for the first time. Particle buffers and Bullet's arrays come from regions reserved up
// front and the rest has its room made when its owner is, so such a frame still allocates nothing.
// Entity slots are grown beforehand where it matters, as they come a batch at a time and are not
// what these show.
#include "alloc_counter.h"
#include "support/game_world.h"

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/detail/arena.h"
#include "engine/physics/detail/bullet_allocator.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t kFrameNs = 16'666'667;

// Room for `count` entities alive at once, left empty.
void growEntitySlots(engine::World& w, int count) {
    std::vector<engine::Entity> made;
    made.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        made.push_back(w.createEntity("Filler"));
    w.frame(kFrameNs);
    for (const engine::Entity e : made)
        w.remove(e);
    w.frame(kFrameNs);
}

// `count` sparks at once, then frames until they have all removed themselves (half a second).
void sparks(engine::World& w, int count) {
    for (int i = 0; i < count; ++i)
        w.scenes().spawn(engine::TemplateRef{"Spark"}, engine::Vec3(static_cast<float>(i), 300.f, 0.f),
                         engine::Quat(1.f, 0.f, 0.f, 0.f));
    w.frames(45);
}

TEST(PlayHighWater, MoreSparksAliveAtOnceThanEverAllocateNothing) {
    test::GameWorld game;
    engine::World& w = game.world();
    w.frames(3);
    growEntitySlots(w, 400);
    for (int i = 0; i < 3; ++i) // warm-up: a few at a time, as early in a level
        sparks(w, 3);
    const std::uint64_t before = bench::allocationCount();
    sparks(w, 60);
    EXPECT_EQ(bench::allocationCount() - before, 0u) << "sixty sparks where there were never more than three";
}

// Boxes resting on a wide floor: spread apart each touches only the floor; packed edge to edge (a
// little into each other) each touches its neighbours too, in one island of them all.
struct Yard {
    static constexpr int kBoxes = 144, kSide = 12;
    std::vector<engine::Entity> boxes;

    explicit Yard(engine::World& w) {
        const engine::Entity floor = w.createEntity("Floor");
        floor.addComponent<engine::BoxCollider>().size = engine::Vec3(400.f, 1.f, 400.f);
        floor.transform().setPosition({0.f, -0.5f, 0.f});
        for (int i = 0; i < kBoxes; ++i) {
            const engine::Entity box = w.createEntity("Crate");
            box.addComponent<engine::BoxCollider>();
            box.addComponent<engine::RigidBody>();
            boxes.push_back(box);
        }
        lay(0, 4.f); // not all at the origin, in a heap with more contacts than the new high
    }
    // The first `count` boxes `spacing` apart on the floor, the rest far above it with nothing near.
    void lay(int count, float spacing) {
        for (int i = 0; i < kBoxes; ++i) {
            const float x = static_cast<float>(i % kSide) * spacing,
                        z = static_cast<float>(i / kSide) * spacing;
            boxes[static_cast<std::size_t>(i)].transform().setPosition(
                i < count ? engine::Vec3(x, 0.5f, z)
                          : engine::Vec3(x * 20.f, 1000.f + static_cast<float>(i) * 20.f, z * 20.f));
            if (auto* body = boxes[static_cast<std::size_t>(i)].getComponent<engine::RigidBody>())
                body->useGravity = i < count;
        }
    }
};

TEST(PlayHighWater, AStepWithMoreContactsThanAnyBeforeAllocatesNothing) {
    test::GameWorld game;
    engine::World& w = game.world();
    growEntitySlots(w, 400);
    Yard yard(w);
    w.frames(3);
    const engine::PhysicsWorld& physics = game.systems().physics;
    std::size_t warmMost = 0, most = 0;
    const auto settle = [&](std::size_t& highest) {
        for (int f = 0; f < 20; ++f) {
            w.frame(kFrameNs);
            highest = std::max(highest, physics.contactCount());
        }
    };
    for (int i = 0; i < 3; ++i) { // warm-up: a few boxes on the floor, a few packed together
        yard.lay(9, 4.f);
        settle(warmMost);
        yard.lay(4, 0.98f);
        settle(warmMost);
    }
    const std::uint64_t before = bench::allocationCount();
    yard.lay(Yard::kBoxes, 4.f); // every box on the floor: many more contacts, in many islands
    settle(most);
    yard.lay(Yard::kBoxes, 0.98f); // packed: more again, in one island
    settle(most);
    EXPECT_EQ(bench::allocationCount() - before, 0u);
    EXPECT_GT(most, 10 * warmMost) << "the yard's contacts are not the new high this case is about";
}

// The Bullet shapes and bodies of colliders come from blocks of slots: more rounds and soldiers alive
// at once than ever before take a new block, from Bullet's pool like the objects' own parts.
TEST(PlayHighWater, MoreShapesAliveAtOnceThanEverAllocateNothing) {
    engine::detail::useBulletPool();
    engine::detail::ShapeArena arena;
    std::vector<btCollisionShape*> alive;
    alive.reserve(1000);
    const auto live = [&](int count) {
        for (int i = 0; i < count; ++i)
            alive.push_back(arena.make<btSphereShape>(0.5f));
        for (btCollisionShape* shape : alive)
            arena.release(static_cast<btSphereShape*>(shape));
        alive.clear();
    };
    live(3); // warm-up: a first block
    const std::uint64_t before = bench::allocationCount();
    live(1000);
    EXPECT_EQ(bench::allocationCount() - before, 0u)
        << "a thousand shapes where there were never more than three";
}

} // namespace

// The hero's invisibility runs on its own schedule (see-through ten seconds in, for five, then again):
// its first turn and every later one find their room made when the hero started.
TEST(PlayHighWater, TheHeroTurningSeeThroughAndBackAllocatesNothing) {
    test::GameWorld game;
    engine::World& w = game.world();
    const engine::Entity floor = w.createEntity("Floor");
    floor.addComponent<engine::BoxCollider>().size = engine::Vec3(400.f, 1.f, 400.f);
    floor.transform().setPosition({0.f, -0.5f, 0.f});
    w.scenes().spawn(engine::TemplateRef{"HeroFlyer"}, engine::Vec3(0.f, 1.f, 0.f),
                     engine::Quat(1.f, 0.f, 0.f, 0.f));
    w.frames(120);              // warm-up: two seconds of standing
    for (int i = 0; i < 8; ++i) // the test's log keeps every line: room for the schedule's few
        game.log().write("");
    game.log().clear();
    const std::uint64_t before = bench::allocationCount();
    w.frames(27 * 60); // see-through at 10 s, shown at 15 s, see-through again at 25 s
    EXPECT_EQ(bench::allocationCount() - before, 0u);
}

// A spawn's reader is made for the content's largest template when the content is set, at every
// nesting level, so the first copy of a bigger template than any spawned before reads into room made.
// Bodies and shapes are grown beforehand too, as the explosion brings some.
TEST(PlayHighWater, TheFirstSpawnOfABiggerTemplateThanEverAllocatesNothing) {
    test::GameWorld game;
    engine::World& w = game.world();
    w.frames(3);
    growEntitySlots(w, 400);
    std::vector<engine::Entity> bodies;
    for (int i = 0; i < 64; ++i) {
        bodies.push_back(w.createEntity("Crate"));
        bodies.back().transform().setPosition({static_cast<float>(3 * i), 500.f, 0.f});
        bodies.back().addComponent<engine::BoxCollider>();
        bodies.back().addComponent<engine::RigidBody>();
    }
    w.frame(kFrameNs);
    for (const engine::Entity e : bodies)
        w.remove(e);
    w.frame(kFrameNs);
    for (int i = 0; i < 3; ++i) // warm-up: the two-entity spark only
        sparks(w, 2);
    const std::uint64_t before = bench::allocationCount();
    const engine::Entity e = w.scenes().spawn(engine::TemplateRef{"Explosion"}, engine::Vec3(0.f, 300.f, 0.f),
                                              engine::Quat(1.f, 0.f, 0.f, 0.f));
    EXPECT_EQ(bench::allocationCount() - before, 0u)
        << "eight entities and 22 components, read the first time";
    EXPECT_TRUE(e.valid());
}
