// Many bodies at once: two-box stacks on the ground, their contacts, islands, sleep and repeatability.
#include "physics_fixture.h"

#include "engine/automation/scenario_runner.h"

#include <btBulletDynamicsCommon.h>

#include <string>
#include <utility>

using namespace engine;
using test::PhysicsTest;

namespace {

using Events = std::vector<std::string>;

constexpr int kStacks = 40; // 80 touching pairs, more than a small contact table holds

// "b3", "t3": the bottom and top box of stack 3.
std::string boxName(const char* prefix, int stack) {
    std::string name = prefix;
    name += std::to_string(stack);
    return name;
}

// Stacks in a row, touching from the start: "b3" on the ground and "t3" on it. All bottoms are made
// before all tops, so Bullet meets the ground contacts first and the stacked ones after them.
std::vector<RigidBody*> buildStacks(World& world) {
    Entity floor = world.createEntity("ground");
    floor.addComponent<PlaneCollider>().size = {100.f, 100.f};
    std::vector<RigidBody*> bodies;
    for (const auto& [prefix, y] : {std::pair{"b", 0.5f}, std::pair{"t", 1.5f}})
        for (int i = 0; i < kStacks; ++i) {
            Entity e = world.createEntity(boxName(prefix, i));
            e.transform().setPosition({static_cast<float>(i) * 2.f - 40.f, y, 0.f});
            e.addComponent<BoxCollider>();
            bodies.push_back(&e.addComponent<RigidBody>());
        }
    return bodies;
}

class Stacks : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        bodies = buildStacks(world());
    }
    Entity top(int stack) { return world().find(boxName("t", stack)); }
    void liftEvenTops() {
        for (int i = 0; i < kStacks; i += 2)
            top(i).transform().translate({0.f, 2.f, 0.f}, Space::World);
    }
    std::vector<RigidBody*> bodies;
};

// A stack scene with a ball thrown through it, run from scratch; the state hash and every event.
std::pair<std::uint64_t, Events> knockedOverStacks() {
    test::TestWorld t;
    registerPhysicsComponents(t.registry);
    t.registry.add<test::ContactLog>("ContactLog");
    World& world = t.make();
    PhysicsWorld physics(world);
    Events events;
    for (RigidBody* body : buildStacks(world))
        body->entity().addComponent<test::ContactLog>().out = &events;
    Entity ball = world.createEntity("ball");
    ball.transform().setPosition({-44.f, 1.2f, 0.f});
    ball.addComponent<SphereCollider>().radius = 0.5f;
    RigidBody& thrown = ball.addComponent<RigidBody>();
    thrown.mass = 20.f;
    thrown.setVelocity({25.f, 0.f, 0.f});
    world.advanceSeconds(3.0);
    return {ScenarioRunner::stateHash(world), events};
}

} // namespace

TEST_F(Stacks, ContactsEnterOnceAndOnlyTheLiftedPairsExit) {
    logContacts(world().find("ground"));
    for (RigidBody* body : bodies)
        logContacts(body->entity());
    seconds(1.0);
    Events expected;
    for (int i = 0; i < kStacks; ++i)
        expected.insert(expected.end(),
                        {"ground enter " + boxName("b", i), boxName("b", i) + " enter ground"});
    for (int i = 0; i < kStacks; ++i)
        expected.insert(expected.end(), {boxName("b", i) + " enter " + boxName("t", i),
                                         boxName("t", i) + " enter " + boxName("b", i)});
    EXPECT_EQ(events, expected) << "every pair enters once, in creation order, however many there are";
    EXPECT_EQ(physics->contactCount(), 2u * kStacks);

    events.clear();
    liftEvenTops();
    seconds(0.2); // lifted 2 m, they fall 0.2 m: nothing lands again
    expected.clear();
    for (int i = 0; i < kStacks; i += 2)
        expected.insert(expected.end(), {boxName("b", i) + " exit " + boxName("t", i),
                                         boxName("t", i) + " exit " + boxName("b", i)});
    EXPECT_EQ(events, expected) << "the stacks left alone go on touching";
    EXPECT_EQ(physics->contactCount(), 2u * kStacks - kStacks / 2);
}

TEST_F(Stacks, RemovingBodiesEndsTheirContactsSilentlyAndLeavesTheRestAlone) {
    for (RigidBody* body : bodies)
        logContacts(body->entity());
    seconds(0.5);
    events.clear();
    world().remove(top(0)); // pairs known after theirs move up
    world().remove(top(kStacks / 2));
    seconds(0.5);
    EXPECT_EQ(events, Events{});
    EXPECT_EQ(physics->contactCount(), 2u * kStacks - 2);
}

TEST_F(Stacks, BulletManifoldsStayInIslandOrderAndKnowTheirSlots) {
    seconds(0.5);
    for (int i = 0; i < kStacks; i += 2)
        world().remove(top(i)); // Bullet releases their manifolds, finding each by the slot it knows
    seconds(0.1);
    btDispatcher& dispatcher = *physics->bullet().getDispatcher();
    ASSERT_EQ(dispatcher.getNumManifolds(), 2 * kStacks - kStacks / 2);
    int lastIsland = -1;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        const btPersistentManifold& m = *dispatcher.getManifoldByIndexInternal(i);
        EXPECT_EQ(m.m_index1a, i);
        const int tag = m.getBody0()->getIslandTag();
        const int island = tag >= 0 ? tag : m.getBody1()->getIslandTag();
        EXPECT_LE(lastIsland, island) << "manifold " << i << " is out of island order";
        lastIsland = island;
    }
}

TEST_F(Stacks, SettledStacksFallAsleepAndALiftedTopWakesOnlyItsStack) {
    seconds(4.0);
    for (const RigidBody* body : bodies)
        EXPECT_TRUE(body->isSleeping()) << body->entity().name();
    top(4).transform().translate({0.f, 2.f, 0.f}, Space::World);
    seconds(0.1);
    for (const RigidBody* body : bodies) {
        const std::string name = body->entity().name();
        EXPECT_EQ(body->isSleeping(), name != "t4" && name != "b4") << name;
    }
}

TEST(StacksRepeat, SameSceneTwiceGivesTheSameStateAndEvents) {
    const auto [hash, events] = knockedOverStacks();
    ASSERT_GT(events.size(), 4u * kStacks) << "the ball has knocked stacks over";
    const auto [again, eventsAgain] = knockedOverStacks();
    EXPECT_EQ(hash, again);
    EXPECT_EQ(events, eventsAgain);
}
