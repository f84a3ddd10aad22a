/*
 * Exercises interstitial requests through the shared ad controller in the gameplay scene: how many
 * of two requests in a row are shown in each service mode, and which controller remains after a
 * level is retried.
 */
#include "support/game_world.h"

#include "game/ads/ad_initializer.h"
#include "game/flow/level_manager.h"

#include <gtest/gtest.h>

using game::AdInitializer;

TEST(InterstitialRequests, ShowOnlyWhenTheServiceIsReadyAndNeverTwiceForOneAd) {
    struct Case {
        const char* name;
        engine::AdMode mode;
        double wait;       // seconds after the first scene starts, before the two requests
        std::size_t shows; // of two requests in a row
    };
    const Case cases[] = {
        {"not initialised yet", engine::AdMode::Normal, 0.0, 0},
        {"initialised, interstitial loaded", engine::AdMode::Normal, 3.0, 1},
        {"empty", engine::AdMode::Empty, 3.0, 0},
        {"failing", engine::AdMode::Failing, 3.0, 0},
    };
    for (const Case& c : cases) {
        test::GameWorld g;
        g.ads().setMode(c.mode);
        g.load("gameplay"); // the controller initialises the service when it is activated
        g.world().advanceSeconds(c.wait);
        ASSERT_TRUE(AdInitializer::instance) << c.name;
        // No frame runs between the two requests, so in the normal row the second must not show
        // the ad the first one used.
        AdInitializer::instance->showInter(8);
        AdInitializer::instance->showInter(8);
        std::size_t shown = 0;
        // A record has its own shown flag, so being listed is not enough; the condition adds 0 or
        // 1.
        for (const auto& record : g.ads().shows())
            shown += record.shown && record.kind == engine::AdKind::Interstitial;
        EXPECT_EQ(shown, c.shows) << c.name;
    }
}

TEST(InterstitialRequests, TheFirstControllerSurvivesReloadsAndLaterCopiesRemoveThemselves) {
    test::GameWorld g;
    g.load("gameplay");
    AdInitializer* first = AdInitializer::instance.get();
    ASSERT_NE(first, nullptr);
    g.find("/GameController").getComponent<game::LevelManager>()->RetryLevel();
    // The retry loads the scene again with a controller of its own, which needs these frames to
    // remove itself.
    g.world().frames(2);
    EXPECT_EQ(AdInitializer::instance.get(), first);
    std::vector<AdInitializer*> all;
    g.world().findAll(all);
    EXPECT_EQ(all.size(), 1u);
}
