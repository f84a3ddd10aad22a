/*
 * Follows the ad controller from the start scene through initialisation, loading, showing and
 * closing. The tests drive simulated time by hand and read the result from two places: the state
 * and show records of the ad service, and the log lines written by the event handlers. Service
 * events need frames to reach those handlers, so time is advanced before the log is read.
 */
#include "support/game_world.h"

#include "engine/ui/button.h"
#include "game/ads/ad_components.h"
#include "game/ads/ad_initializer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;
using game::AdInitializer;

namespace {

// Counts lines equal to the whole text, not lines that contain it. The const_cast lets log() be
// called through a const reference; the lines are just read.
int loadsOf(const test::GameWorld& g, const char* line) {
    const auto& lines = const_cast<test::GameWorld&>(g).log().lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

} // namespace

TEST(AdSetUp, InitialisesPreloadsShowsTheBannerAndReloadsAfterShowAndClose) {
    test::GameWorld g;
    g.load("start");
    g.world().advanceSeconds(3.0); // initialisation, then both loads
    AdService& ads = g.ads();
    EXPECT_TRUE(ads.isInitialized());
    EXPECT_EQ(ads.storePlatform(), StorePlatform::GooglePlay);
    EXPECT_TRUE(ads.bannerVisible());
    EXPECT_EQ(ads.bannerPlacement(), 1);
    EXPECT_EQ(ads.bannerId(), AdInitializer::bannerView().id);
    EXPECT_TRUE(g.log().contains("On Ad Loaded Successfully Event"));
    EXPECT_TRUE(g.log().contains("On Rewarded Video Ad Loaded Successfully Event"));

    AdInitializer::instance->showInter(1);
    g.world().frame();
    EXPECT_TRUE(g.log().contains("On Ad Shown Event"));
    ads.closeAd();
    g.world().frame();
    EXPECT_TRUE(g.log().contains("On Ad Closed Event"));
    // The reload takes simulated time, so availability is asked for after a wait and not straight
    // after the close.
    g.world().advanceSeconds(1.5);
    EXPECT_TRUE(ads.isInterstitialAvailable(1)) << "reloaded after the show";
    AdInitializer::instance->hideBanner();
    EXPECT_FALSE(ads.bannerVisible());
}

TEST(AdSetUp, RewardedCompletionIsHandledAsShownAndAFailedLoadIsRetriedAtOnce) {
    test::GameWorld g;
    g.load("start");
    g.world().advanceSeconds(3.0);
    int rewards = 0;
    AdInitializer::instance->showRewarded(15, [&](const AdEventArgs&) { ++rewards; });
    g.world().advanceSeconds(6.0); // watched to the end
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(loadsOf(g, "On Rewarded Ad Shown Event"), 2) << "shown, then completed: the same handler";

    test::GameWorld empty;
    empty.ads().setMode(AdMode::Empty);
    empty.load("start");
    empty.world().advanceSeconds(4.5); // initialised after 1 s, then a failed load a second
    // With initialisation done at 1 s, failures fall at about 2, 3 and 4 s, so three fit into 4.5
    // s.
    EXPECT_GE(loadsOf(empty, "On Failed To Load Rewarded Video Ad Event"), 3) << "each failure asks again";
}

TEST(AdSetUp, AButtonWithAddCallingDoesNothingBeforeInitialisation) {
    test::GameWorld g;
    g.load("start");
    Entity button = g.world().createEntity("AdButton", g.find("/Canvas"));
    button.addComponent<Button>();
    button.addComponent<game::addCalling>().placement = 9;
    // The click itself succeeds, since the button is there and enabled; it is the ad request
    // behind it that leaves no record.
    EXPECT_TRUE(g.gui().click(button));
    EXPECT_TRUE(g.ads().shows().empty());
    g.world().advanceSeconds(3.0);
    EXPECT_TRUE(g.gui().click(button));
    // An ASSERT, because back() on an empty list is undefined.
    ASSERT_FALSE(g.ads().shows().empty());
    EXPECT_EQ(g.ads().shows().back().placement, 9);
    EXPECT_TRUE(g.ads().shows().back().shown);
}

TEST(AdSetUp, TheInertScriptOnlyLogsACompletedReward) {
    test::GameWorld g;
    auto& script = g.world().createEntity("ads").addComponent<game::MyAddScript>();
    script.CompleteMethod(false);
    EXPECT_FALSE(g.log().contains("Reward Given"));
    script.CompleteMethod(true);
    EXPECT_TRUE(g.log().contains("Reward Given"));
}
