/*
 * Drives the simulated ad service through a test world's clock and checks its availability flags,
 * its show records and the exact order of its events. The fixture subscribes one recording handler
 * to the listed event kinds, so a test compares a whole run with a single list of strings. A
 * request changes state at once or starts a timer, but its event is raised from a later frame,
 * which is why tests run frames before reading the list. The list survives a rebuilt service, so a
 * test that rebuilds and then reads it clears it first.
 */
#include "engine/ui/gui_system.h"
#include "engine/ui/register.h"
#include "kits/ads/ad_service.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Subscribing is per kind, so a kind missing here would never reach heard and the list comparisons
// could not notice it.
constexpr std::array kAllEvents{AdEvent::Initialized,        AdEvent::InitializationFailed,
                                AdEvent::InterstitialLoaded, AdEvent::InterstitialLoadFailed,
                                AdEvent::InterstitialShown,  AdEvent::InterstitialShowFailed,
                                AdEvent::InterstitialClosed, AdEvent::RewardedLoaded,
                                AdEvent::RewardedLoadFailed, AdEvent::RewardedShown,
                                AdEvent::RewardedShowFailed, AdEvent::RewardedCompleted,
                                AdEvent::RewardedClosed,     AdEvent::BannerLoaded,
                                AdEvent::BannerLoadFailed};

// Hears every event as "Name", "Name:placement" or "Name:error", with the frame it was raised in.
class Ads : public ::testing::Test {
protected:
    void SetUp() override { make({}); }

    void make(AdConfig config) {
        // The old service goes before its world is replaced, because it detaches from that world
        // when destroyed.
        ads.reset();
        t.make();
        ads = std::make_unique<AdService>(world(), std::move(config));
        for (const AdEvent kind : kAllEvents)
            ads->subscribe(kind, [this](const AdEventArgs& e) {
                std::string line(adEventName(e.kind));
                // Placement 0 is a real placement; only a negative one means the event carries
                // none.
                if (e.placement >= 0) line += ":" + std::to_string(e.placement);
                if (!e.error.empty()) line += ":" + std::string(e.error);
                // The cast drops the fraction, so a reward of 1 at placement 2 reads
                // "RewardedCompleted:2:1".
                if (e.kind == AdEvent::RewardedCompleted)
                    line += ":" + std::to_string(static_cast<int>(e.reward.amount));
                heard.push_back(line);
                // Pushed together with heard, so the same index in both vectors describes the same
                // event.
                frames.push_back(world().time().frameCount());
            });
    }
    // The handlers write to heard and frames, which are declared after ads and would be destroyed
    // before it; resetting here ends the service while they still exist.
    void TearDown() override { ads.reset(); }
    World& world() { return *t.world; }

    test::TestWorld t;
    std::unique_ptr<AdService> ads;
    std::vector<std::string> heard;
    std::vector<std::int64_t> frames;
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(Ads, AttachesToTheWorldAndDetaches) {
    EXPECT_EQ(static_cast<AdService*>(world().services().ads), ads.get());
    ads.reset();
    EXPECT_FALSE(world().services().ads.attached());
    // The null service answers in its place: never ready, and a show request goes nowhere.
    AdMediation& none = *world().services().ads;
    // Calls on the null service are accepted without effect: even after this one it reports itself
    // uninitialised.
    none.initialize(true);
    none.loadInterstitial();
    EXPECT_FALSE(none.isInitialized());
    EXPECT_FALSE(none.isInterstitialAvailable(8));
    EXPECT_FALSE(none.subscribe(AdEvent::Initialized, [](const AdEventArgs&) {}));
    world().frame(); // no dangling system left behind
}

TEST_F(Ads, NothingIsAvailableUntilInitialised) {
    // Loading does not wait for initialisation, but availability needs both, so these ads finish
    // loading and still cannot be shown.
    ads->loadInterstitial();
    ads->loadRewarded();
    world().advanceSeconds(2.0);
    EXPECT_FALSE(ads->isInitialized());
    EXPECT_FALSE(ads->isInterstitialAvailable(0)) << "loaded but not initialised";
    EXPECT_FALSE(ads->isRewardedAvailable(0));
    // A refused show leaves showing() false, yet still raises a failure event with its placement
    // on the next frame.
    ads->showInterstitial(3);
    EXPECT_FALSE(ads->showing());
    world().frame();
    EXPECT_EQ(heard, (Strings{"InterstitialLoaded", "RewardedLoaded", "InterstitialShowFailed:3"}));

    ads->initialize(true);
    world().advanceSeconds(0.9);
    EXPECT_FALSE(ads->isInitialized()) << "initDelay is 1 s";
    world().advanceSeconds(0.2);
    EXPECT_TRUE(ads->isInitialized());
    EXPECT_TRUE(ads->consent());
    // The interstitial loaded before initialisation was kept, so no second load is needed.
    EXPECT_TRUE(ads->isInterstitialAvailable(0));
}

TEST_F(Ads, LoadingOneAtATime) {
    ads->initialize(true);
    ads->loadInterstitial();
    world().advanceSeconds(0.5);
    ads->loadInterstitial(); // while loading: ignored, the first load's timer stands
    // This makes 1.1 s since the first request but only 0.6 s since the second; had the second
    // restarted the timer, the ad would not be ready yet.
    world().advanceSeconds(0.6);
    EXPECT_TRUE(ads->isInterstitialAvailable(0));
    ads->loadInterstitial(); // while ready: ignored
    // Long enough for a wrongly accepted third load to finish and add another event to the list.
    world().advanceSeconds(2.0);
    EXPECT_EQ(heard, (Strings{"Initialized", "InterstitialLoaded"}));
}

TEST_F(Ads, EventsAreRaisedInOrderAfterTheFrameTicks) {
    // Refused consent does not stop initialisation: the same Initialized event follows.
    ads->initialize(false);
    ads->loadInterstitial();
    ads->loadRewarded();
    world().advanceSeconds(1.1);
    ads->showInterstitial(1);
    EXPECT_TRUE(ads->showing());
    EXPECT_EQ(ads->showingPlacement(), 1);
    EXPECT_FALSE(ads->isRewardedAvailable(2)) << "nothing else while a full-screen ad shows";
    EXPECT_EQ(heard.size(), 3u) << "a show raises its event from the frame, not from the call";
    world().frame();
    // Closing clears the showing state within the call, while the closed event waits for the next
    // frame, as with a show.
    ads->closeAd();
    EXPECT_FALSE(ads->showing());
    world().frame();
    ads->showRewarded(2);
    // The ad runs for 5 s, so it ends by itself here, raising the reward before the closed event.
    world().advanceSeconds(5.1); // watched to the end
    ads->showRewarded(2);        // consumed: nothing left to show
    world().frame();
    EXPECT_EQ(heard, (Strings{"Initialized", "InterstitialLoaded", "RewardedLoaded", "InterstitialShown:1",
                              "InterstitialClosed:1", "RewardedShown:2", "RewardedCompleted:2:1",
                              "RewardedClosed:2", "RewardedShowFailed:2"}));
}

TEST_F(Ads, RewardedClosedEarlyGivesNoReward) {
    // Also initialises the service, which is why Initialized is heard without a call to
    // initialize.
    ads->makeReady(AdKind::Rewarded);
    ads->showRewarded(4);
    world().advanceSeconds(2.0);
    ads->closeAd();
    // Runs past the 5 s the ad would have lasted, so a show timer left going after closeAd would
    // add a completed event.
    world().advanceSeconds(5.0);
    EXPECT_EQ(heard, (Strings{"Initialized", "RewardedLoaded", "RewardedShown:4", "RewardedClosed:4"}));
}

TEST_F(Ads, FullScreenClosesAfterShowDurationOfRealTimeEvenWhenPaused) {
    world().time().setTimeScale(0.f);
    ads->initialize(true);
    ads->loadInterstitial();
    world().advanceSeconds(1.1);
    ASSERT_TRUE(ads->isInterstitialAvailable(0)) << "initialisation and loading run on real time too";
    ads->showInterstitial(0);
    world().advanceSeconds(4.9);
    EXPECT_TRUE(ads->showing());
    world().advanceSeconds(0.2);
    EXPECT_FALSE(ads->showing());
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was heard.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), "InterstitialClosed:0");
    EXPECT_EQ(world().time().gameNs(), 0) << "the game clock never moved";
}

TEST_F(Ads, AlwaysReadyShowsOnceThenASecondRequestInTheSameFrameFindsNone) {
    ads->setMode(AdMode::AlwaysReady);
    ads->initialize(true);
    ads->loadInterstitial();
    EXPECT_TRUE(ads->isInitialized()) << "at once";
    EXPECT_TRUE(ads->isInterstitialAvailable(7));
    // Delivers the first two events, which puts the shown event at index 2 of heard and frames.
    world().frame();
    ads->showInterstitial(7);
    ads->showInterstitial(8);
    world().frame();
    // Both shows were requested before the last frame ran, so their records carry the count from
    // before it, one less than now.
    const std::int64_t frame = world().time().frameCount() - 1;
    ASSERT_EQ(ads->shows().size(), 2u);
    const AdShowRecord& first = ads->shows()[0];
    const AdShowRecord& second = ads->shows()[1];
    EXPECT_TRUE(first.kind == AdKind::Interstitial && first.placement == 7 && first.frame == frame &&
                first.shown);
    EXPECT_TRUE(second.placement == 8 && second.frame == frame && !second.shown);
    EXPECT_EQ(heard, (Strings{"Initialized", "InterstitialLoaded", "InterstitialShown:7",
                              "InterstitialShowFailed:8"}));
    // The shown event was raised inside the frame, so its number is one higher than the one in the
    // show record.
    EXPECT_EQ(frames[2], world().time().frameCount());
}

TEST_F(Ads, EmptyAndFailingModesNeverMakeAnAdAvailable) {
    struct Case {
        AdMode mode;
        bool initialised;
        Strings events;
    };
    const Case cases[] = {
        {AdMode::Empty,
         true,
         {"Initialized", "InterstitialLoadFailed:No fill", "RewardedLoadFailed:No fill",
          "InterstitialLoadFailed:No fill", "RewardedLoadFailed:No fill"}},
        {AdMode::Failing,
         false,
         {"InitializationFailed:Initialization failed", "InterstitialLoadFailed:Network error",
          "RewardedLoadFailed:Network error", "InterstitialLoadFailed:Network error",
          "RewardedLoadFailed:Network error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        make({});
        heard.clear();
        ads->setMode(c.mode);
        ads->initialize(true);
        // The second round shows that a failed load does not block the next one, and that
        // initialisation reports its outcome only once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            ads->loadInterstitial();
            ads->loadRewarded();
            world().advanceSeconds(1.5);
            EXPECT_FALSE(ads->isInterstitialAvailable(0));
            EXPECT_FALSE(ads->isRewardedAvailable(0));
        }
        EXPECT_EQ(ads->isInitialized(), c.initialised);
        EXPECT_EQ(heard, c.events);
    }
}

TEST_F(Ads, FillRateIsDrawnFromTheWorldsRandom) {
    // Returns one letter for each load, 'F' for filled and '-' for not, so two runs can be
    // compared as strings.
    const auto outcomes = [this](std::uint64_t seed) {
        make({.fillRate = 0.5f});
        // Reseeding comes before the first load, so that every draw behind the string depends on
        // the seed.
        world().services().random.reseed(seed);
        ads->initialize(true);
        std::string out;
        for (int i = 0; i < 24; ++i) {
            ads->loadInterstitial();
            world().advanceSeconds(1.1);
            out += ads->isInterstitialAvailable(0) ? 'F' : '-';
            // Uses up a filled ad; otherwise the next load would be ignored as already ready and
            // no new draw would be made.
            ads->showInterstitial(0);
            ads->closeAd();
        }
        return out;
    };
    const std::string first = outcomes(7);
    // At a fill rate of one half, 24 loads with the same outcome would be about a one in 8 million
    // chance, so both letters are expected.
    EXPECT_NE(first.find('F'), std::string::npos);
    EXPECT_NE(first.find('-'), std::string::npos);
    EXPECT_EQ(outcomes(7), first) << "the same seed, the same fills";
}

TEST_F(Ads, BannerShowsOnceLoadedAndInitialised) {
    // Starts the load itself and is remembered: the banner appears later, once loading and
    // initialisation are both done, without another call.
    ads->showBanner(2);
    EXPECT_FALSE(ads->bannerVisible());
    world().advanceSeconds(1.1);
    EXPECT_FALSE(ads->bannerVisible()) << "loaded, not initialised";
    ads->initialize(true);
    world().advanceSeconds(1.1);
    EXPECT_TRUE(ads->bannerVisible());
    EXPECT_EQ(ads->bannerPlacement(), 2);
    ads->hideBanner();
    EXPECT_FALSE(ads->bannerVisible());
    ads->showBanner(2);
    EXPECT_TRUE(ads->bannerVisible()) << "kept loaded while hidden";
    // A record keeps the result at the time of the call, so the first request stays not shown
    // although its banner appeared afterwards.
    ASSERT_EQ(ads->shows().size(), 2u);
    EXPECT_TRUE(ads->shows()[0].kind == AdKind::Banner && !ads->shows()[0].shown && ads->shows()[1].shown);

    make({});
    heard.clear();
    ads->setMode(AdMode::Empty);
    ads->initialize(true);
    ads->showBanner(0);
    world().advanceSeconds(1.1);
    EXPECT_FALSE(ads->bannerVisible());
    EXPECT_EQ(heard, (Strings{"Initialized", "BannerLoadFailed:No fill"}));
}

TEST_F(Ads, HandlersMaySubscribeAndUnsubscribeWhileHearing) {
    std::vector<std::string> order;
    AdService::Subscription self;
    AdService::Subscription late;
    // The handler captures self by reference and reads it only when the event is raised, by which
    // time subscribe has returned and filled it in.
    self = ads->subscribe(AdEvent::InterstitialLoaded, [&](const AdEventArgs&) {
        order.push_back("once");
        // The handler goes on using its captures after removing itself, so the service has to keep
        // it alive until it returns.
        ads->unsubscribe(self);
        late =
            ads->subscribe(AdEvent::InterstitialLoaded, [&](const AdEventArgs&) { order.push_back("late"); });
        ads->loadInterstitial(); // ready: ignored
    });
    ads->makeReady();
    world().frame();
    EXPECT_EQ(order, (Strings{"once"})) << "a handler added while hearing waits for the next event";
    // Showing and closing uses up the ready ad, so that makeReady has something to load and raises
    // the event again.
    ads->showInterstitial(0);
    ads->closeAd();
    ads->makeReady();
    world().frame();
    EXPECT_EQ(order, (Strings{"once", "late"}));
    ads->unsubscribe(late);
    ads->showInterstitial(0);
    ads->closeAd();
    ads->makeReady();
    world().frame();
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(Ads, TheFullScreenAdCoversTheScreenAndItsCloseButtonAnswersATap) {
    registerUiComponents(t.registry); // the GUI system looks for canvases
    GuiSystem gui(world());
    ads->setMode(AdMode::AlwaysReady);
    ads->initialize(true);
    ads->makeReady();
    ads->showInterstitial(8);
    world().frame();
    const Screen screen = world().services().screen;
    // Looks for a draw command at least as large as the screen in both directions; the current
    // list is read on each call.
    const auto covers = [&] {
        for (const GuiDrawCommand& c : gui.drawList())
            if (c.rect.width >= static_cast<float>(screen.width) &&
                c.rect.height >= static_cast<float>(screen.height))
                return true;
        return false;
    };
    EXPECT_TRUE(covers());
    // A tap in the top-right corner, where the close button sits (pointer origin bottom-left).
    world().services().input.setPointer(
        {static_cast<float>(screen.width) - 60.f, static_cast<float>(screen.height) - 60.f}, true);
    world().frame();
    EXPECT_FALSE(ads->showing());
    // The pointer is released and another frame run, so that the draw list is rebuilt without the
    // closed ad.
    world().services().input.setPointer({0.f, 0.f}, false);
    world().frame();
    EXPECT_FALSE(covers());
}
