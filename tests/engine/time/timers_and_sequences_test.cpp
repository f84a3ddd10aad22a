/*
 * Steps a world through chosen numbers of frames or seconds and checks when a component's timers
 * and sequences run, how they end, and how the game clock advances. The Ticking component is the
 * probe: its timer operation and its coroutines raise counters and record game-time stamps, which
 * the tests read back afterwards. Sequences suspend at co_await and are resumed by later frames,
 * so a result shows up only once enough frames have run. The last test compares the component's
 * own counts with the scheduler's.
 */
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct Ticking : Behaviour {
    int fired = 0;
    int steps = 0;
    int frames = 0;
    bool gate = false;
    std::vector<double> stamps;
    std::vector<double> fireStamps;
    void Fire() {
        ++fired;
        fireStamps.push_back(world().time().timeAsDouble());
    }
    void onFrameTick() { ++frames; }
    // Each wait begins when the previous one has ended and the wake-up falls on a frame, so the
    // stamps lie a second apart to within one frame. The loop has no exit of its own; it ends when
    // the sequence is stopped or its entity is deactivated or removed.
    Sequence everySecond() {
        for (;;) {
            co_await wait(1.0);
            ++steps;
            stamps.push_back(world().time().timeAsDouble());
        }
    }
    // Two different suspensions, told apart by steps: 1 once the gate is seen open, 2 one frame
    // after that.
    Sequence gated() {
        co_await waitUntil([this] { return gate; });
        ++steps;
        co_await nextFrame();
        ++steps;
    }
    Sequence stopsItself() {
        ++steps;
        // The call comes while this coroutine is still executing, so the body carries on to the
        // co_await below and is not resumed from there.
        stopAllSequences();
        co_await nextFrame();
        ++steps; // never reached
    }
    // Registering the operation under a string is what lets invokeRepeating("Fire", ...) find it
    // by name.
    static void describe(Describe<Ticking>& d) { d.op("Fire", &Ticking::Fire); }
};

class TimersAndSequences : public ::testing::TestWithParam<float> {
protected:
    void SetUp() override {
        t.registry.add<Ticking>("Ticking");
        t.make();
        owner = &t.world->createEntity("owner").addComponent<Ticking>();
    }
    test::TestWorld t;
    // Points into the world held by t, so it is valid from SetUp until t is destroyed.
    Ticking* owner = nullptr;
};

} // namespace

// Ten seconds of real time at each scale: timers and sequences follow game time only.
TEST_P(TimersAndSequences, FollowScaledGameTime) {
    const float scale = GetParam();
    World& w = *t.world;
    w.time().setTimeScale(scale);
    owner->invokeRepeating(&Ticking::Fire, 1.f, 1.f);
    owner->startSequence(owner->everySecond());
    for (int i = 0; i < 600; ++i)
        w.frame(kHeadlessFrameNs); // 10 s of real time
    // The small addend keeps the cast from dropping a whole call if the product lands just under
    // an integer. Scale 0.5 gives 5, scale 0 gives 0.
    const int expected = static_cast<int>(10.0 * scale + 1e-6);
    // The last call is due right at the end of the run, at 10.0 for scale 1, so whether the final
    // frame reaches it is left open by one.
    EXPECT_NEAR(owner->fired, expected, 1) << "scale " << scale;
    EXPECT_NEAR(owner->steps, expected, 1) << "scale " << scale;
    // Starting at 1 skips the loop when there are fewer than two stamps, as at scale 0.
    for (std::size_t i = 1; i < owner->stamps.size(); ++i)
        EXPECT_NEAR(owner->stamps[i] - owner->stamps[i - 1], 1.0, 1.0 / 60.0);
    // Physics ticks also follow game time, one per 0.02 s: 500 at scale 1, 250 at scale 0.5, none
    // at scale 0.
    EXPECT_EQ(w.time().physicsTickCount(), static_cast<std::int64_t>(10.0 * scale / 0.02 + 1e-6));
}

INSTANTIATE_TEST_SUITE_P(Scales, TimersAndSequences, ::testing::Values(1.f, 0.5f, 0.f));

// A repeating timer started at each time scale, at once or after a second; then the game runs at 1. At
// scale 0 the clock stands still, so nothing is due until it moves (a countdown behind a paused briefing).
struct TimerStartCase {
    float scale;
    float delay;
    int callsBeforeRunning; // in three frames at the starting scale
    double firstCall;       // game seconds, within a frame
    double secondCall;
};

class TimerStart : public ::testing::TestWithParam<TimerStartCase> {};

TEST_P(TimerStart, FirstCallComesWhenGameTimeRuns) {
    const TimerStartCase c = GetParam();
    test::TestWorld t;
    t.registry.add<Ticking>("Ticking");
    World& w = t.make();
    auto& owner = w.createEntity("owner").addComponent<Ticking>();
    w.time().setTimeScale(c.scale);
    owner.invokeRepeating(&Ticking::Fire, c.delay, 1.f);
    w.frames(3);
    EXPECT_EQ(owner.fired, c.callsBeforeRunning);
    w.time().setTimeScale(1.f);
    // The latest second call is due at 2.0, so 2.5 more seconds reach it in each case.
    w.advanceSeconds(2.5);
    // An assertion that stops the test, because the lines below index the first two stamps.
    ASSERT_GE(owner.fireStamps.size(), 2u);
    EXPECT_NEAR(owner.fireStamps[0], c.firstCall, 1.0 / 60.0);
    EXPECT_NEAR(owner.fireStamps[1], c.secondCall, 1.0 / 60.0)
        << "later calls keep the period from the start";
}

// Take scale 0.5 without delay: the first frame moves the clock by 0.5/60 s and the timer fires
// there, yet its second call is due at 1.0, a period after the start and not after the first call.
// With a delay of 1 the three frames add only 0.025 s, so nothing has fired yet.
INSTANTIATE_TEST_SUITE_P(
    Scales, TimerStart,
    ::testing::Values(TimerStartCase{0.f, 0.f, 0, 1.0 / 60.0, 1.0}, TimerStartCase{0.f, 1.f, 0, 1.0, 2.0},
                      TimerStartCase{0.5f, 0.f, 1, 0.5 / 60.0, 1.0}, TimerStartCase{0.5f, 1.f, 0, 1.0, 2.0},
                      TimerStartCase{1.f, 0.f, 1, 1.0 / 60.0, 1.0}, TimerStartCase{1.f, 1.f, 0, 1.0, 2.0}));

TEST(Sequences, ConditionAndNextFrameResumeInLaterFrames) {
    test::TestWorld t;
    t.registry.add<Ticking>("Ticking");
    World& w = t.make();
    auto& c = w.createEntity("e").addComponent<Ticking>();
    c.startSequence(c.gated());
    w.frames(3);
    EXPECT_EQ(c.steps, 0);
    // Opening the gate runs nothing by itself; the condition is looked at again in the next frame.
    c.gate = true;
    w.frame();
    EXPECT_EQ(c.steps, 1);
    w.frame();
    EXPECT_EQ(c.steps, 2);
}

TEST(Sequences, EndWithDeactivationAndRemovalButNotWithDisable) {
    test::TestWorld t;
    t.registry.add<Ticking>("Ticking");
    World& w = t.make();
    Entity e = w.createEntity("e");
    auto& c = e.addComponent<Ticking>();
    c.startSequence(c.everySecond());
    c.setEnabled(false);
    // Slightly over one second, enough for the first wait to end but not the second.
    w.advanceSeconds(1.05);
    EXPECT_EQ(c.steps, 1) << "a disabled component's sequences keep running";
    e.setActive(false);
    // Reactivating does not revive the sequence. Had it merely been paused, the two seconds below
    // would have raised steps further.
    e.setActive(true);
    w.advanceSeconds(2.0);
    EXPECT_EQ(c.steps, 1) << "deactivation ends them";
    EXPECT_EQ(w.scheduler().sequenceCount(), 0u);

    // The component is still disabled here, and starting a sequence on it works all the same.
    c.startSequence(c.everySecond());
    c.invokeRepeating(&Ticking::Fire, 0.f, 0.1f);
    EXPECT_EQ(w.scheduler().sequenceCount(), 1u);
    w.remove(e);
    w.frame();
    EXPECT_EQ(w.scheduler().sequenceCount(), 0u);
    EXPECT_EQ(w.scheduler().timerCount(), 0u);
}

TEST(Sequences, StoppingFromInsideItselfIsSafe) {
    test::TestWorld t;
    t.registry.add<Ticking>("Ticking");
    World& w = t.make();
    auto& c = w.createEntity("e").addComponent<Ticking>();
    c.startSequence(c.stopsItself());
    w.frames(3);
    EXPECT_EQ(c.steps, 1);
    EXPECT_EQ(w.scheduler().sequenceCount(), 0u);
}

TEST(Timers, ByNameCancelAndOneShot) {
    test::TestWorld t;
    t.registry.add<Ticking>("Ticking");
    World& w = t.make();
    auto& c = w.createEntity("e").addComponent<Ticking>();
    c.invokeRepeating("Fire", 0.5f, 0.5f);
    c.invoke(&Ticking::Fire, 0.25f);
    // The extra hundredth makes sure the call due at 1.0 is inside the run.
    w.advanceSeconds(1.01);
    EXPECT_EQ(c.fired, 3); // 0.25 once, then 0.5 and 1.0
    c.cancelInvoke();
    w.advanceSeconds(2.0);
    EXPECT_EQ(c.fired, 3);
    // An unknown name is reported in the log, and the test goes on without an exception.
    c.invokeRepeating("NoSuchOperation", 0.f, 1.f);
    EXPECT_TRUE(t.log.contains("Ticking has no operation NoSuchOperation"));
}

TEST(Time, ClocksComeFromTickCountsAndLongFramesAreClamped) {
    test::TestWorld t;
    World& w = t.make();
    for (int i = 0; i < 3600; ++i)
        w.frame(kHeadlessFrameNs);
    // Compared exactly: the clock is a whole number of nanoseconds, so 3600 frames add up without
    // rounding drift, while the floating-point seconds below get a tolerance.
    EXPECT_EQ(w.time().gameNs(), 3600 * kHeadlessFrameNs);
    EXPECT_NEAR(w.time().time(), 60.0, 1e-3);
    const std::int64_t ticksBefore = w.time().physicsTickCount();
    w.frame(5 * kNsPerSecond); // a five-second hitch
    EXPECT_NEAR(w.time().deltaTime(), 0.25f, 1e-6f);
    // At 0.02 s a tick, five seconds would need 250 ticks; the cap limits how many one frame may
    // run.
    EXPECT_LE(w.time().physicsTickCount() - ticksBefore, kMaxPhysicsTicksPerFrame);
}

// A component's own counts of live timers and sequences decide whether its removal asks the scheduler at
// all, so each way a timer or sequence ends must count it out, and what is left must go with the entity.
TEST(TimersAndSequencesCounts, FollowEveryWayTheyEnd) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; all they need
        // comes in as arguments.
        void (*run)(Ticking&, World&);
        std::uint32_t timersLeft;
        std::uint32_t sequencesLeft;
    };
    const Case cases[] = {
        {"a one-shot fires",
         [](Ticking& c, World& w) {
             c.invoke(&Ticking::Fire, 0.1f);
             w.advanceSeconds(0.2);
         },
         0, 0},
        {"a repeating timer keeps going",
         [](Ticking& c, World& w) {
             c.invokeRepeating(&Ticking::Fire, 0.1f, 0.1f);
             w.advanceSeconds(0.35);
         },
         1, 0},
        {"a one-shot fired, then a repeating one",
         [](Ticking& c, World& w) {
             // The one-shot has to count itself out when it fires, or the repeating timer started
             // next would leave the count at 2 instead of 1.
             c.invoke(&Ticking::Fire, 0.f);
             w.frame();
             c.invokeRepeating("Fire", 0.f, 0.1f);
             w.frame();
         },
         1, 0},
        {"cancelInvoke",
         [](Ticking& c, World&) {
             c.invokeRepeating(&Ticking::Fire, 0.1f, 0.1f);
             c.invoke(&Ticking::Fire, 1.f);
             c.cancelInvoke();
         },
         0, 0},
        {"a sequence runs to its end",
         [](Ticking& c, World& w) {
             // With the gate open from the start, three frames are enough to pass both suspensions
             // and reach the end of the body.
             c.gate = true;
             c.startSequence(c.gated());
             w.frames(3);
         },
         0, 0},
        {"stopSequence of one of two",
         [](Ticking& c, World& w) {
             const SequenceId first = c.startSequence(c.everySecond());
             c.startSequence(c.everySecond());
             c.stopSequence(first);
             w.frame();
         },
         0, 1},
        {"stopAllSequences",
         [](Ticking& c, World&) {
             c.startSequence(c.everySecond());
             c.startSequence(c.everySecond());
             c.stopAllSequences();
         },
         0, 0},
        {"a sequence stops itself",
         [](Ticking& c, World& w) {
             c.startSequence(c.stopsItself());
             w.frame();
         },
         0, 0},
        {"deactivation ends sequences, not timers",
         [](Ticking& c, World& w) {
             c.invokeRepeating(&Ticking::Fire, 0.1f, 0.1f);
             c.startSequence(c.everySecond());
             c.entity().setActive(false);
             w.frame();
         },
         1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        test::TestWorld t;
        t.registry.add<Ticking>("Ticking");
        World& w = t.make();
        Entity e = w.createEntity("e");
        auto& c = e.addComponent<Ticking>();
        k.run(c, w);
        // This component is the only one in the world, so its own counts and the scheduler's
        // totals must agree.
        EXPECT_EQ(c.isInvoking(), k.timersLeft > 0);
        EXPECT_EQ(c.sequenceCount(), k.sequencesLeft);
        EXPECT_EQ(w.scheduler().timerCount(), k.timersLeft);
        EXPECT_EQ(w.scheduler().sequenceCount(), k.sequencesLeft);
        w.remove(e);
        w.advanceSeconds(1.0); // a timer left behind would fire on a destroyed component here
        EXPECT_EQ(w.scheduler().timerCount(), 0u);
        EXPECT_EQ(w.scheduler().sequenceCount(), 0u);
    }
}
