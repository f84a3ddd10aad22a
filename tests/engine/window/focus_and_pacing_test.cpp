#include "engine/time/time.h"
#include "engine/window/focus_pause.h"
#include "engine/window/frame_pacer.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(FocusPause, TimeStopsWhileAwayAndTheGamesOwnScaleComesBack) {
    Time time;
    time.setTimeScale(0.5f); // the game's slow motion
    FocusPause focus;
    EXPECT_TRUE(focus.lose(time));
    EXPECT_EQ(time.timeScale(), 0.f);
    // Minimised after losing focus: a second loss must not save the paused scale over the real one.
    EXPECT_FALSE(focus.lose(time));
    EXPECT_TRUE(focus.regain(time));
    EXPECT_EQ(time.timeScale(), 0.5f);
    EXPECT_FALSE(focus.regain(time));
    EXPECT_EQ(time.timeScale(), 0.5f);
}

TEST(FramePacer, FramesFallDueOnePeriodApartWithoutDriftOrCatchingUp) {
    constexpr std::int64_t kPeriod = 1'000'000'000 / 50;
    FramePacer pacer;
    std::int64_t now = 5'000'000;
    EXPECT_EQ(pacer.waitNs(now, 50), kPeriod);
    now += kPeriod + 2'000'000; // woke 2 ms late, then a frame that took no time
    EXPECT_EQ(pacer.waitNs(now, 50), kPeriod - 2'000'000) << "the next frame is still due on the beat";
    now += kPeriod - 2'000'000 + 5'000'000; // woke on time, then a 5 ms frame
    EXPECT_EQ(pacer.waitNs(now, 50), kPeriod - 5'000'000);
    now += kPeriod - 5'000'000 + 3 * kPeriod; // a frame three periods long
    EXPECT_EQ(pacer.waitNs(now, 50), 0);
    EXPECT_EQ(pacer.waitNs(now, 50), kPeriod) << "after a stall the beat starts again, no burst of frames";
    EXPECT_EQ(pacer.waitNs(now, 0), 0) << "no cap";
}
