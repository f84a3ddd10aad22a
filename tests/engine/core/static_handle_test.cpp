#include "engine/core/static_handle.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
struct Manager : Behaviour {};

StaticHandle<Entity> g_hero;
StaticHandle<Ref<Manager>> g_manager;
} // namespace

// A static outlives the world its handle points into: it must read as unset then, not reach the freed world.
TEST(StaticHandles, ForgetTheirTargetWhenTheirWorldGoes) {
    auto a = std::make_unique<test::TestWorld>();
    a->registry.add<Manager>("Manager");
    World& first = a->make();
    g_hero = first.createEntity("Hero");
    g_manager = &first.createEntity("Level").addComponent<Manager>();

    test::TestWorld b;
    b.registry.add<Manager>("Manager");
    World& second = b.make();
    StaticHandle<Entity> local;
    local = second.createEntity("Other");
    {
        StaticHandle<Entity> gone; // goes before its world: the world must not touch it later
        gone = second.createEntity("Brief");
    }

    ASSERT_TRUE(g_hero);
    ASSERT_TRUE(g_manager);
    a.reset();
    EXPECT_FALSE(g_hero);
    EXPECT_EQ(g_hero.world(), nullptr);
    EXPECT_FALSE(g_manager);
    EXPECT_EQ(g_manager.get(), nullptr);
    EXPECT_TRUE(local) << "a handle into another world stays";

    g_hero = second.createEntity("Hero"); // reassigned into the world that is left
    g_manager.reset();
    EXPECT_EQ(g_hero.name(), "Hero");
    b.world.reset();
    EXPECT_FALSE(g_hero);
    EXPECT_FALSE(local);
}

TEST(StaticHandles, AllResetAtOnceForANewProcessBesideALiveWorld) {
    test::TestWorld t;
    t.registry.add<Manager>("Manager");
    World& w = t.make();
    g_hero = w.createEntity("Hero");
    g_manager = &w.createEntity("Level").addComponent<Manager>();
    resetStaticHandles();
    EXPECT_FALSE(g_hero);
    EXPECT_FALSE(g_manager);
    g_hero = w.createEntity("Hero");
    EXPECT_TRUE(g_hero) << "a handle reset so is set again as before";
}
