#include "engine/time/time.h"
#include "engine/window/focus_pause.h"
#include "engine/window/frame_meter.h"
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

TEST(FrameRecorder, MedianAndP95AreNearestRankOfTheFramesKept) {
    struct Case {
        std::vector<double> values;
        double median, p95;
    };
    const Case cases[] = {
        {{}, 0.0, 0.0},
        {{7.0}, 7.0, 7.0},
        {{4.0, 1.0, 3.0, 2.0}, 2.0, 4.0},
        // One slow frame in twenty is the 95th percentile; a second one is not.
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 30}, 1.0, 1.0},
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 20, 30}, 1.0, 20.0},
    };
    for (const Case& c : cases) {
        std::vector<double> v = c.values;
        EXPECT_EQ(percentile(v, 0.5), c.median);
        EXPECT_EQ(percentile(v, 0.95), c.p95);
    }
    FrameRecorder recorder;
    StatsSample slow;
    slow.frameMs = 40.0;
    slow.drawCalls = 12;
    recorder.add(slow);
    EXPECT_NE(
        recorder.json("gameplay", 1, 1280, 720).find("\"frameMs\": {\"median\": 40.00, \"p95\": 40.00}"),
        std::string::npos);
}
