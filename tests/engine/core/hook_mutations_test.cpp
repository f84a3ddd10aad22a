// What a lifecycle step may do to the world it is called from: each step of an entity E (a child of P)
// asks for one change to E, and the answer is checked, whatever the build (the sanitizer build poisons
// destroyed slots, so a step reaching a destroyed component faults there).
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;

namespace {

enum class Hook { None, Create, Enable, Start, Disable, Remove };
enum class Trigger { Activate, Deactivate, Remove }; // how E gets to the step
enum class Mutation {
    AddComponent,
    SpawnChild,
    SpawnAtRoot,
    RemoveSelf,
    DeactivateSelf,
    RemoveParent,
    Reparent
};

struct Plan {
    Hook hook = Hook::None;
    Mutation mutation = Mutation::AddComponent;
    bool done = false;
};
Plan g_plan;
std::vector<std::string> g_mutatorSteps;
std::string g_addedSteps;
int g_addedLive = 0;

// The component a change brings: it notes the steps it gets, and how many of it are alive.
struct Added : Behaviour {
    Added() { ++g_addedLive; }
    ~Added() { --g_addedLive; }
    void onCreate() { g_addedSteps += "create "; }
    void onEnable() { g_addedSteps += "enable "; }
    void onStart() { g_addedSteps += "start "; }
    void onDisable() { g_addedSteps += "disable "; }
    void onRemove() { g_addedSteps += "remove "; }
    void onFrameTick() { ++ticks; }
    int ticks = 0;
};

struct Mutator : Behaviour {
    void onCreate() { step(Hook::Create, "create"); }
    void onEnable() { step(Hook::Enable, "enable"); }
    void onStart() { step(Hook::Start, "start"); }
    void onDisable() { step(Hook::Disable, "disable"); }
    void onRemove() { step(Hook::Remove, "remove"); }

    void step(Hook hook, const char* name) {
        g_mutatorSteps.emplace_back(name);
        if (g_plan.hook != hook || g_plan.done) return;
        g_plan.done = true;
        switch (g_plan.mutation) {
        case Mutation::AddComponent:
            entity().addComponent<Added>();
            break;
        case Mutation::SpawnChild:
            world().createEntity("Debris", entity()).addComponent<Added>();
            break;
        case Mutation::SpawnAtRoot: {
            Entity wreck = world().createEntity("Wreck");
            wreck.transform().setPositionAndRotation(transform().position(), transform().rotation());
            wreck.addComponent<Added>();
            break;
        }
        case Mutation::RemoveSelf:
            world().remove(entity());
            break;
        case Mutation::DeactivateSelf:
            entity().setActive(false);
            break;
        case Mutation::RemoveParent:
            world().remove(transform().parent());
            break;
        case Mutation::Reparent:
            transform().setParent({});
            break;
        }
    }
};

std::vector<bool> g_leaderReads;

struct Wingman : Behaviour {
    Ref<Added> leader;
    int fired = 0;
    void Fire() { ++fired; }
    Sequence patrol() {
        for (;;)
            co_await wait(0.05);
    }
    void onRemove() { g_leaderReads.push_back(leader && leader->ticks > 0); }
};

struct Case {
    Hook hook;
    Trigger trigger;
    Mutation mutation;
    bool entity;       // E is still there at the end
    bool parent;       // P is still there
    const char* added; // the steps the added component got (trailing space), "" if none ran
    int addedLive;     // added components alive at the end
    const char* log;   // a line the log must hold, or null for a silent log
};

using H = Hook;
using T = Trigger;
using M = Mutation;
constexpr const char* kRuns = "create enable start ";

// clang-format off
const Case kCases[] = {
    // While E is being activated, changes take effect at once, as they do outside a step (a spawner's
    // creation step relies on it); a removal waits for the end of the frame as it always does.
    {H::Create, T::Activate, M::AddComponent,   true,  true,  kRuns, 1, nullptr},
    {H::Create, T::Activate, M::SpawnChild,     true,  true,  kRuns, 1, nullptr},
    {H::Create, T::Activate, M::SpawnAtRoot,    true,  true,  kRuns, 1, nullptr},
    {H::Create, T::Activate, M::RemoveSelf,     false, true,  "",    0, nullptr},
    {H::Create, T::Activate, M::DeactivateSelf, true,  true,  "",    0, nullptr},
    {H::Create, T::Activate, M::RemoveParent,   false, false, "",    0, nullptr},
    {H::Create, T::Activate, M::Reparent,       true,  true,  "",    0, nullptr},
    {H::Enable, T::Activate, M::AddComponent,   true,  true,  kRuns, 1, nullptr},
    {H::Enable, T::Activate, M::SpawnChild,     true,  true,  kRuns, 1, nullptr},
    {H::Enable, T::Activate, M::SpawnAtRoot,    true,  true,  kRuns, 1, nullptr},
    {H::Enable, T::Activate, M::RemoveSelf,     false, true,  "",    0, nullptr},
    {H::Enable, T::Activate, M::DeactivateSelf, true,  true,  "",    0, nullptr},
    {H::Enable, T::Activate, M::RemoveParent,   false, false, "",    0, nullptr},
    {H::Enable, T::Activate, M::Reparent,       true,  true,  "",    0, nullptr},
    {H::Start,  T::Activate, M::AddComponent,   true,  true,  kRuns, 1, nullptr},
    {H::Start,  T::Activate, M::SpawnChild,     true,  true,  kRuns, 1, nullptr},
    {H::Start,  T::Activate, M::SpawnAtRoot,    true,  true,  kRuns, 1, nullptr},
    {H::Start,  T::Activate, M::RemoveSelf,     false, true,  "",    0, nullptr},
    {H::Start,  T::Activate, M::DeactivateSelf, true,  true,  "",    0, nullptr},
    {H::Start,  T::Activate, M::RemoveParent,   false, false, "",    0, nullptr},
    {H::Start,  T::Activate, M::Reparent,       true,  true,  "",    0, nullptr},
    // While E is being deactivated, what is added under it is inactive with it and waits to be activated.
    {H::Disable, T::Deactivate, M::AddComponent,   true,  true,  "",    1, nullptr},
    {H::Disable, T::Deactivate, M::SpawnChild,     true,  true,  "",    1, nullptr},
    {H::Disable, T::Deactivate, M::SpawnAtRoot,    true,  true,  kRuns, 1, nullptr},
    {H::Disable, T::Deactivate, M::RemoveSelf,     false, true,  "",    0, nullptr},
    {H::Disable, T::Deactivate, M::DeactivateSelf, true,  true,  "",    0, nullptr},
    {H::Disable, T::Deactivate, M::RemoveParent,   false, false, "",    0, nullptr},
    {H::Disable, T::Deactivate, M::Reparent,       true,  true,  "",    0, nullptr},
    // While E is being removed, what would change it is refused, said once, and goes with it; debris
    // spawned at the root outlives it; asking to remove it again or to deactivate it changes nothing.
    {H::Disable, T::Remove, M::AddComponent,   false, true,  "",    0,
     "/P/E: component Added added while the entity is being removed: it goes with it"},
    {H::Disable, T::Remove, M::SpawnChild,     false, true,  "",    0,
     "/P/E: child \"Debris\" added while the entity is being removed: it goes with it (spawn it at the "
     "root, at the entity's pose, to keep it)"},
    {H::Disable, T::Remove, M::SpawnAtRoot,    false, true,  kRuns, 1, nullptr},
    {H::Disable, T::Remove, M::RemoveSelf,     false, true,  "",    0, nullptr},
    {H::Disable, T::Remove, M::DeactivateSelf, false, true,  "",    0, nullptr},
    {H::Disable, T::Remove, M::RemoveParent,   false, false, "",    0, nullptr},
    {H::Disable, T::Remove, M::Reparent,       false, true,  "",    0,
     "/P/E: re-parent under the root refused: it is being removed"},
    {H::Remove,  T::Remove, M::AddComponent,   false, true,  "",    0,
     "/P/E: component Added added while the entity is being removed: it goes with it"},
    {H::Remove,  T::Remove, M::SpawnChild,     false, true,  "",    0,
     "/P/E: child \"Debris\" added while the entity is being removed: it goes with it (spawn it at the "
     "root, at the entity's pose, to keep it)"},
    {H::Remove,  T::Remove, M::SpawnAtRoot,    false, true,  kRuns, 1, nullptr},
    {H::Remove,  T::Remove, M::RemoveSelf,     false, true,  "",    0, nullptr},
    {H::Remove,  T::Remove, M::DeactivateSelf, false, true,  "",    0, nullptr},
    {H::Remove,  T::Remove, M::RemoveParent,   false, false, "",    0, nullptr},
    {H::Remove,  T::Remove, M::Reparent,       false, true,  "",    0,
     "/P/E: re-parent under the root refused: it is being removed"},
};
// clang-format on

std::string describe(const Case& c) {
    static const char* const hooks[] = {"none", "create", "enable", "start", "disable", "remove"};
    static const char* const triggers[] = {"activation", "deactivation", "removal"};
    static const char* const mutations[] = {"add component",    "spawn child",     "spawn at root",
                                            "remove self",      "deactivate self", "remove parent",
                                            "re-parent to root"};
    return std::string(hooks[static_cast<int>(c.hook)]) + " (" + triggers[static_cast<int>(c.trigger)] +
           ") x " + mutations[static_cast<int>(c.mutation)];
}

class HookMutations : public ::testing::Test {
protected:
    void SetUp() override {
        t.registry.add<Mutator>("Mutator");
        t.registry.add<Added>("Added");
    }
    test::TestWorld t;
};

} // namespace

TEST_F(HookMutations, EachStepGetsADefinedAnswerToEachChange) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(describe(c));
        g_plan = {};
        g_mutatorSteps.clear();
        g_addedSteps.clear();
        t.log.clear();
        World& world = t.make();
        Entity p = world.createEntity("P");
        Entity e = world.createEntity("E", p);
        p.transform().setPosition({1.f, 2.f, 3.f});
        if (c.trigger == Trigger::Activate) g_plan = {c.hook, c.mutation};
        e.addComponent<Mutator>();
        world.frames(2);
        if (c.trigger != Trigger::Activate) {
            g_plan = {c.hook, c.mutation};
            if (c.trigger == Trigger::Deactivate)
                e.setActive(false);
            else
                world.remove(e);
        }
        world.frames(3);

        EXPECT_TRUE(g_plan.done) << "the step never ran";
        EXPECT_EQ(e.valid(), c.entity);
        EXPECT_EQ(p.valid(), c.parent);
        EXPECT_EQ(g_addedSteps, c.added);
        EXPECT_EQ(g_addedLive, c.addedLive);
        if (c.log)
            EXPECT_TRUE(t.log.contains(c.log)) << (t.log.lines().empty() ? "" : t.log.lines().front());
        else
            EXPECT_TRUE(t.log.lines().empty()) << t.log.lines().front();
        if (c.mutation == Mutation::Reparent && e.valid()) {
            EXPECT_FALSE(e.transform().parent());
        }
        if (Entity wreck = world.find("Wreck")) {
            EXPECT_EQ(wreck.transform().position(), Vec3(1.f, 2.f, 3.f)) << "debris starts at the dying pose";
            EXPECT_GT(wreck.getComponent<Added>()->ticks, 0);
        }
        // Never an orphan: a child made under E lives under E or goes with it.
        std::vector<Entity> roots;
        world.roots(roots);
        for (const Entity& root : roots)
            EXPECT_NE(root.name(), "Debris");
        // No step after the removal step, and the once-only steps once.
        const auto removed = std::find(g_mutatorSteps.begin(), g_mutatorSteps.end(), "remove");
        if (removed != g_mutatorSteps.end()) {
            EXPECT_EQ(removed + 1, g_mutatorSteps.end());
        }
        for (const char* once : {"create", "start", "remove"})
            EXPECT_LE(std::count(g_mutatorSteps.begin(), g_mutatorSteps.end(), once), 1) << once;
        t.world.reset();
        EXPECT_EQ(g_addedLive, 0);
    }
}

// A component added while its entity deactivates runs once the entity is active again, and not before.
TEST_F(HookMutations, AComponentAddedDuringDeactivationRunsOnReactivation) {
    g_addedSteps.clear();
    World& world = t.make();
    Entity e = world.createEntity("E");
    e.addComponent<Mutator>();
    world.frame();
    g_plan = {Hook::Disable, Mutation::AddComponent};
    e.setActive(false);
    world.frames(2);
    EXPECT_EQ(g_addedSteps, "");
    e.setActive(true);
    world.frame();
    EXPECT_EQ(g_addedSteps, kRuns);
}

// A wave removed in one frame: every removal step runs before anything is destroyed, so a step can still
// read a neighbour going in the same frame, and the timers and sequences of all of them end.
TEST_F(HookMutations, AWaveRemovedTogetherEndsEveryTimerAndSequence) {
    t.registry.add<Wingman>("Wingman");
    World& world = t.make();
    g_leaderReads.clear();
    std::vector<Entity> wave;
    Ref<Added> leader;
    for (int i = 0; i < 20; ++i) {
        Entity e = world.createEntity("enemy");
        auto& added = e.addComponent<Added>();
        if (!leader) leader = &added;
        auto& wingman = e.addComponent<Wingman>();
        wingman.leader = leader;
        wingman.invokeRepeating(&Wingman::Fire, 0.f, 0.02f);
        wingman.startSequence(wingman.patrol());
        wave.push_back(e);
    }
    world.frames(2);
    ASSERT_EQ(world.scheduler().timerCount(), 20u);
    ASSERT_EQ(world.scheduler().sequenceCount(), 20u);
    for (const Entity& e : wave)
        world.remove(e);
    world.frame();
    EXPECT_EQ(world.entityCount(), 0u);
    EXPECT_EQ(g_leaderReads, std::vector<bool>(20, true));
    EXPECT_EQ(world.scheduler().timerCount(), 0u);
    EXPECT_EQ(world.scheduler().sequenceCount(), 0u);
    world.frames(5); // a timer or sequence left behind would reach a destroyed component here
    EXPECT_EQ(g_addedLive, 0);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build poisons a destroyed component's slot, so a pointer kept past the removal faults.
TEST_F(HookMutations, AStalePointerToARemovedComponentFaults) {
    World& world = t.make();
    Entity e = world.createEntity("E");
    Added* stale = &e.addComponent<Added>();
    world.frame();
    world.remove(e);
    world.frame();
    ASSERT_FALSE(e.valid());
    EXPECT_DEATH(static_cast<void>(*static_cast<volatile int*>(&stale->ticks)), "use-after-poison");
    // A new component in the same slot is unpoisoned again.
    Added& reused = world.createEntity("F").addComponent<Added>();
    EXPECT_EQ(&reused, stale);
    EXPECT_EQ(reused.ticks, 0);
}
#endif
