#include "support/game_world.h"

#include "game/ads/ad_initializer.h"
#include "game/flow/level_manager.h"

#include <gtest/gtest.h>

using game::AdInitializer;

TEST(InterstitialRequests, ShowOnlyWhenTheServiceIsReadyAndNeverTwiceForOneAd) {
    struct Case {
        const char* name;
        engine::AdMode mode;
        bool initialise;
        std::size_t shows; // of two requests in a row
    };
    const Case cases[] = {
        {"not initialised", engine::AdMode::Normal, false, 0},
        {"empty", engine::AdMode::Empty, true, 0},
        {"failing", engine::AdMode::Failing, true, 0},
        {"ready", engine::AdMode::AlwaysReady, true, 1},
    };
    for (const Case& c : cases) {
        test::GameWorld g;
        g.ads().setMode(c.mode);
        if (c.initialise) g.ads().initialize(true);
        g.load("gameplay");
        g.world().advanceSeconds(2.0); // past any initialisation and load delay
        if (c.mode == engine::AdMode::AlwaysReady) g.ads().makeReady();
        ASSERT_TRUE(AdInitializer::instance) << c.name;
        AdInitializer::instance->showInter(8);
        AdInitializer::instance->showInter(8);
        std::size_t shown = 0;
        for (const auto& record : g.ads().shows()) shown += record.shown;
        EXPECT_EQ(shown, c.shows) << c.name;
    }
}

TEST(InterstitialRequests, TheFirstControllerSurvivesReloadsAndLaterCopiesRemoveThemselves) {
    test::GameWorld g;
    g.load("gameplay");
    AdInitializer* first = AdInitializer::instance.get();
    ASSERT_NE(first, nullptr);
    g.find("/GameController").getComponent<game::LevelManager>()->RetryLevel();
    g.world().frames(2);
    EXPECT_EQ(AdInitializer::instance.get(), first);
    std::vector<AdInitializer*> all;
    g.world().findAll(all);
    EXPECT_EQ(all.size(), 1u);
}
