/*
 * Checks when a component's steps run. Probe components append "label.step" to one shared list,
 * and most tests compare that list with an expected sequence. The fixture empties the list,
 * registers the classes and then makes the world; tests that need a settled start run a frame and
 * clear the list again, so what remains comes from the change being tested. Time moves only when a
 * test asks: frame(0) runs start, frame and late steps but no physics tick.
 */
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

std::vector<std::string> g_calls;

// On an active entity, create and enable run inside addComponent. A label assigned to the returned
// component therefore shows from start onwards, while the two earlier entries still read "probe".
struct Probe : Behaviour {
    std::string label = "probe";
    void onCreate() { g_calls.push_back(label + ".create"); }
    void onEnable() { g_calls.push_back(label + ".enable"); }
    void onDisable() { g_calls.push_back(label + ".disable"); }
    void onStart() { g_calls.push_back(label + ".start"); }
    void onRemove() { g_calls.push_back(label + ".remove"); }
    void onPhysicsTick() { g_calls.push_back(label + ".physics"); }
    void onFrameTick() { g_calls.push_back(label + ".frame"); }
    void onLateTick() { g_calls.push_back(label + ".late"); }
    static void describe(Describe<Probe>& d) { d.field("label", &Probe::label); }
};

// Early and Late differ from Probe only in the order number they are registered with.
struct Early : Probe {};
struct Late : Probe {};
// A subclass that declares a step replaces the base's, as an override would; the rest it inherits.
struct Quiet : Probe {
    // Set in the constructor because create and enable run before addComponent returns.
    Quiet() { label = "quiet"; }
    void onEnable() { g_calls.push_back(label + ".quiet-enable"); }
    void onFrameTick() {}
};

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        t.registry.add<Probe>("Probe");
        // The lower number runs first: -100 goes ahead of 100.
        t.registry.add<Early>("Early", -100);
        t.registry.add<Late>("Late", 100);
        t.registry.add<Quiet>("Quiet");
        t.make();
    }
    World& world() { return *t.world; }
    test::TestWorld t;
};

} // namespace

TEST_F(Lifecycle, StepsRunInFrameOrderAndStartComesBeforeTheFirstTick) {
    Entity e = world().createEntity("e");
    e.addComponent<Probe>();
    world().frame(kPhysicsStepNs); // exactly one physics tick
    const std::vector<std::string> expected = {"probe.create",  "probe.enable", "probe.start",
                                               "probe.physics", "probe.frame",  "probe.late"};
    EXPECT_EQ(g_calls, expected);
}

TEST_F(Lifecycle, ExecutionOrderBeatsCreationOrder) {
    // Late is created first, so creation order alone would put "late" ahead in the list below.
    Entity a = world().createEntity("a");
    a.addComponent<Late>().label = "late";
    Entity b = world().createEntity("b");
    b.addComponent<Early>().label = "early";
    g_calls.clear();
    world().frame(0);
    // Order applies within a phase: both starts finish before either frame tick, and both frame
    // ticks before either late tick.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"early.start", "late.start", "early.frame", "late.frame",
                                                 "early.late", "late.late"}));
}

TEST_F(Lifecycle, DeactivationDisablesAndReactivationEnablesWithoutSecondCreateOrStart) {
    Entity parent = world().createEntity("parent");
    Entity child = world().createEntity("child", parent);
    child.addComponent<Probe>();
    world().frame(0);
    // Create and start are already behind, so a second one would show up in the list.
    g_calls.clear();
    parent.setActive(false);
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    world().frame(0);
    parent.setActive(true);
    world().frame(0);
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"probe.disable", "probe.enable", "probe.frame", "probe.late"}));
}

TEST_F(Lifecycle, ComponentOnInactiveEntityIsCreatedOnFirstActivation) {
    Entity e = world().createEntity("e");
    // Must precede addComponent, which would otherwise create and enable the component at once.
    e.setActive(false);
    e.addComponent<Probe>();
    world().frame(0);
    EXPECT_TRUE(g_calls.empty());
    e.setActive(true);
    // No frame has run since activation, so start is still pending.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"probe.create", "probe.enable"}));
}

TEST_F(Lifecycle, RemovalHappensAtEndOfFrameAndInvalidatesHandles) {
    Entity e = world().createEntity("e");
    Probe& p = e.addComponent<Probe>();
    Ref<Probe> ref(&p);
    world().frame(0);
    world().remove(e);
    EXPECT_TRUE(e.valid()) << "still there until the frame ends";
    EXPECT_TRUE(ref);
    g_calls.clear();
    world().frame(0);
    EXPECT_FALSE(e.valid());
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.get(), nullptr);
    // The entity still gets its ticks in its last frame; disable and remove follow them.
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"probe.frame", "probe.late", "probe.disable", "probe.remove"}));
    // A new entity in the reused slot is not reachable through the old handle.
    Entity reused = world().createEntity("reused");
    // The slot index is the same, so the index alone cannot tell the old handle from the new
    // entity.
    EXPECT_EQ(reused.id().index, e.id().index);
    EXPECT_FALSE(e.valid());
    EXPECT_EQ(e.name(), "");
}

TEST_F(Lifecycle, DelayedRemovalKeepsGameTimeAndTheEarliestRequestWins) {
    Entity e = world().createEntity("e");
    world().remove(e, 1.0f);
    world().remove(e, 0.5f);
    world().remove(e, 2.0f);
    // 0.45 s is short of the 0.5 s request. The 0.1 s after the pause brings game time to 0.55 s,
    // past 0.5 but well before 1.0.
    world().advanceSeconds(0.45);
    EXPECT_TRUE(e.valid());
    world().time().setTimeScale(0.f);
    world().advanceSeconds(5.0); // paused: no game time passes
    EXPECT_TRUE(e.valid());
    world().time().setTimeScale(1.f);
    world().advanceSeconds(0.1);
    EXPECT_FALSE(e.valid());
}

TEST_F(Lifecycle, AReEnabledComponentTicksInCreationOrderAgain) {
    std::vector<Probe*> probes;
    for (const char* label : {"a", "b", "c"}) {
        auto& p = world().createEntity(label).addComponent<Probe>();
        p.label = label;
        probes.push_back(&p);
    }
    world().frame(0);
    probes[0]->setEnabled(false);
    probes[1]->setEnabled(false);
    world().frame(0);
    probes[0]->setEnabled(true); // rejoins behind "c" in time, ahead of it in creation
    probes[1]->setEnabled(true);
    g_calls.clear();
    world().frame(0);
    // Frame ticks of the three probes precede any late tick, so the first three entries give the
    // tick order.
    const std::vector<std::string> frameTicks(g_calls.begin(), g_calls.begin() + 3);
    EXPECT_EQ(frameTicks, (std::vector<std::string>{"a.frame", "b.frame", "c.frame"}));
}

TEST_F(Lifecycle, ASubclassRunsItsOwnStepsAndInheritsTheOthers) {
    Entity e = world().createEntity("e");
    e.addComponent<Quiet>();
    world().frame(0);
    e.setActive(false);
    // The empty onFrameTick replaces Probe's, so nothing stands between start and late.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"quiet.create", "quiet.quiet-enable", "quiet.start",
                                                 "quiet.late", "quiet.disable"}));
}
