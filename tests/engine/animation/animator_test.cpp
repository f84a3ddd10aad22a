/*
 * Steps an Animator through short states and checks where its playhead stands and which events
 * have fired. The fixture puts a Listener beside the Animator on one entity; events reach the
 * Listener's described methods by name, and these append to a list compared in order. A test
 * usually picks a state with play() and then advances whole frames, so expected times follow from
 * frame length, time scale and both speeds.
 */
#include "engine/animation/animator.h"
#include "engine/animation/register.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Records the events it receives, with the animation's playhead at that moment.
struct Listener : Behaviour {
    std::vector<std::string> heard;
    void Footstep(int foot) { heard.push_back("foot" + std::to_string(foot)); }
    void Shoot() { heard.push_back("shoot"); }
    // Calls back into the animator while it is still delivering events, the case
    // EventThatSwitchesStateStopsTheOldStatesEvents needs.
    void Switch(const std::string& state) {
        heard.push_back("switch");
        getComponent<Animator>()->play(state);
    }
    // The op names must match the method names in the states' event lists.
    static void describe(Describe<Listener>& d) {
        d.op("Footstep", &Listener::Footstep).op("Shoot", &Listener::Shoot).op("Switch", &Listener::Switch);
    }
};

class AnimatorTest : public ::testing::Test {
protected:
    static constexpr std::int64_t kTenthNs = kNsPerSecond / 10;

    void SetUp() override {
        registerAnimationComponents(t.registry);
        t.registry.add<Listener>("Listener");
        world = &t.make();
        Entity e = world->createEntity("hero");
        listener = &e.addComponent<Listener>();
        animator = &e.addComponent<Animator>();
        // Each row starts with name, length in seconds, looping and speed, then the events as
        // time, method and argument. Tests rely on these numbers, and one reaches "run" by its
        // index, 1.
        animator->states = {
            {"idle", 1.f, true, 1.f, {}, "", -1.f},
            {"run", 1.f, true, 1.f, {{0.f, "Footstep", Arg(1)}, {0.5f, "Footstep", Arg(2)}}, "", -1.f},
            {"fire", 0.5f, false, 1.f, {{0.2f, "Shoot", {}}}, "", -1.f},
            {"slowFire", 0.5f, false, 0.5f, {{0.2f, "Shoot", {}}}, "", -1.f},
        };
        // Applies only when nothing else was chosen: a play() made before the first frame is kept.
        animator->defaultState = "idle";
    }
    // Whole frames of a tenth of a second each.
    void tenths(int n) { world->frames(n, kTenthNs); }

    test::TestWorld t;
    World* world = nullptr;
    Animator* animator = nullptr;
    Listener* listener = nullptr;
};

TEST_F(AnimatorTest, StartsInTheDefaultStateAndNonLoopingHoldsItsLastFrame) {
    tenths(1);
    EXPECT_EQ(animator->currentState(), "idle");
    animator->play("fire");
    // 0.3 s into a state of 0.5 s is 0.6 of its length.
    tenths(3);
    EXPECT_FALSE(animator->stateFinished());
    EXPECT_NEAR(animator->normalizedTime(), 0.6f, 1e-4f);
    // 0.8 s in all runs past the end, so the time stops at 0.5 and the state stays current instead
    // of falling back to "idle".
    tenths(5);
    EXPECT_TRUE(animator->stateFinished());
    EXPECT_EQ(animator->currentState(), "fire");
    EXPECT_FLOAT_EQ(animator->stateTime(), 0.5f);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 1.f);
}

TEST_F(AnimatorTest, EventFiresOncePerCrossingEvenWhenHeld) {
    animator->play("fire");
    // Two seconds, four times the state's length: the playhead held at 0.5 must not fire the event
    // at 0.2 again.
    tenths(20);
    EXPECT_EQ(listener->heard, std::vector<std::string>{"shoot"});
}

TEST_F(AnimatorTest, LoopingEventsFireEveryLoopIncludingTimeZero) {
    animator->play("run");
    tenths(24); // 2.4 loops: starts of loops 1-3 and the middles of loops 1-2
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"foot1", "foot2", "foot1", "foot2", "foot1"}));
    // For a looping state the normalized time keeps counting loops rather than wrapping to 0.4.
    EXPECT_NEAR(animator->normalizedTime(), 2.4f, 1e-4f);
}

TEST_F(AnimatorTest, AFrameLongerThanALoopStillFiresEachCrossing) {
    animator->play("run");
    world->frame(kTenthNs);
    // Drops the step fired at time zero, leaving just what the long frame adds.
    listener->heard.clear();
    world->time().setTimeScale(10.f); // a 0.2 s frame is 2 s of animation
    // The playhead goes from 0.1 to 2.1, crossing 0.5, 1.0, 1.5 and 2.0 in that order.
    world->frame(2 * kTenthNs);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"foot2", "foot1", "foot2", "foot1"}));
}

TEST_F(AnimatorTest, TimeScaleZeroFreezesPlayheadAndEvents) {
    animator->play("fire");
    // Stops at 0.1, short of the event at 0.2, so the event is still due when time runs again.
    tenths(1);
    world->time().setTimeScale(0.f);
    tenths(10);
    EXPECT_NEAR(animator->stateTime(), 0.1f, 1e-5f);
    EXPECT_TRUE(listener->heard.empty());
    world->time().setTimeScale(1.f);
    tenths(2);
    EXPECT_EQ(listener->heard, std::vector<std::string>{"shoot"});
}

struct SpeedCase {
    const char* state;
    float animatorSpeed;
    float expectedTime; // after 0.2 s
};

// The fixture is already a gtest Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class AnimatorSpeed : public AnimatorTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(AnimatorSpeed, StateAndAnimatorSpeedsMultiply) {
    const SpeedCase& c = GetParam();
    animator->speed = c.animatorSpeed;
    animator->play(c.state);
    tenths(2);
    EXPECT_NEAR(animator->stateTime(), c.expectedTime, 1e-5f);
}

// For "slowFire" at animator speed 2, 0.2 s x 0.5 x 2 gives 0.2; an animator speed of 0 holds the
// playhead at the start.
INSTANTIATE_TEST_SUITE_P(Speeds, AnimatorSpeed,
                         ::testing::Values(SpeedCase{"fire", 1.f, 0.2f}, SpeedCase{"slowFire", 1.f, 0.1f},
                                           SpeedCase{"slowFire", 2.f, 0.2f}, SpeedCase{"fire", 0.f, 0.f}));

TEST_F(AnimatorTest, PlayingTheCurrentStateDoesNotRestartButPlayFromStartDoes) {
    animator->play("fire");
    tenths(3);
    animator->play("fire");
    EXPECT_NEAR(animator->stateTime(), 0.3f, 1e-5f);
    // A restart also makes the event at 0.2 due again, hence the second "shoot" below.
    animator->playFromStart("fire");
    EXPECT_FLOAT_EQ(animator->stateTime(), 0.f);
    tenths(3);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"shoot", "shoot"}));
}

TEST_F(AnimatorTest, UnknownStateLogsAndKeepsTheCurrentOne) {
    tenths(1);
    animator->play("dance");
    EXPECT_EQ(animator->currentState(), "idle");
    EXPECT_TRUE(t.log.contains("Animator on /hero: no state \"dance\""));
}

TEST_F(AnimatorTest, EventThatSwitchesStateStopsTheOldStatesEvents) {
    // Both events fall inside the one 0.2 s frame, so the footstep at 0.15 would be heard if the
    // old list were still followed after the switch.
    animator->states[1].events = {{0.1f, "Switch", Arg("fire")}, {0.15f, "Footstep", Arg(9)}};
    animator->play("run");
    world->frame(2 * kTenthNs);
    EXPECT_EQ(listener->heard, std::vector<std::string>{"switch"});
    EXPECT_EQ(animator->currentState(), "fire");
    // The rest of the frame is not carried into the new state, which starts at zero.
    EXPECT_FLOAT_EQ(animator->stateTime(), 0.f);
}

TEST_F(AnimatorTest, ReEnablingReturnsToTheDefaultState) {
    animator->play("run");
    tenths(3);
    // No frame runs between the two calls or after them, so the reset has to come from the
    // toggling itself.
    animator->entity().setActive(false);
    animator->entity().setActive(true);
    EXPECT_EQ(animator->currentState(), "idle");
    EXPECT_FLOAT_EQ(animator->stateTime(), 0.f);
}

} // namespace
