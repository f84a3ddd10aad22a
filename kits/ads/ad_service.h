// The ad-mediation service stand-in: initialisation, interstitials, rewarded videos and a banner on
// timers of unscaled real time (ads run while the game is paused), with test modes and a record of
// every show request. Every event is raised from afterFrameTicks, on the main thread.
#pragma once

#include "engine/core/world.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AdConfig {
    float initDelay = 1.0f;
    float fillRate = 1.0f; // chance 0..1 that a load fills, drawn from Services::random
    float loadDelay = 1.0f;
    float showDuration = 5.0f; // a full-screen ad closes itself after this long
    float rewardAmount = 1.0f;
    std::string rewardType = "reward";
};

enum class AdMode : std::uint8_t {
    Normal,
    AlwaysReady, // initialised at once; loads complete at once and always fill
    Empty,       // loads never fill
    Failing,     // initialisation fails (never initialised) and loads fail
};

enum class AdKind : std::uint8_t { Interstitial, Rewarded, Banner };

// The app store the service targets.
enum class StorePlatform : std::uint8_t { Unset, GooglePlay, Amazon };

// Describes one banner: its type (0: the service's configured size and position) and an identifier
// that the show and hide calls name.
struct BannerView {
    int type = 0;
    std::uint64_t id = 0;
};

enum class AdEvent : std::uint8_t {
    Initialized,
    InitializationFailed,
    InterstitialLoaded,
    InterstitialLoadFailed,
    InterstitialShown,
    InterstitialShowFailed,
    InterstitialClosed,
    RewardedLoaded,
    RewardedLoadFailed,
    RewardedShown,
    RewardedShowFailed,
    RewardedCompleted, // watched to the end: raised just before RewardedClosed, with the reward
    RewardedClosed,
    BannerLoaded,
    BannerLoadFailed,
};
std::string_view adEventName(AdEvent event);

struct AdReward {
    std::string_view type; // valid while the service lives
    float amount = 0.f;
};

struct AdEventArgs {
    AdEvent kind = AdEvent::Initialized;
    int placement = -1;     // the placement shown, or -1 when the event has none
    std::string_view error; // load and initialisation failures; static text
    AdReward reward;        // RewardedCompleted only
};

struct AdShowRecord {
    AdKind kind = AdKind::Interstitial;
    int placement = 0;
    std::int64_t frame = 0;
    bool shown = false; // false when nothing was available to show
};

using AdHandler = std::function<void(const AdEventArgs&)>;
struct AdSubscription {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
};

// What game code asks of the ad-mediation service through Services. Its null object never initialises,
// has nothing to show and raises no event, as a device without the mediation SDK would.
class AdMediation {
public:
    static AdMediation& none();

    virtual ~AdMediation() = default;
    virtual AdSubscription subscribe(AdEvent kind, AdHandler handler) = 0;
    virtual void unsubscribe(AdSubscription subscription) = 0;
    virtual void setStorePlatform(StorePlatform platform) = 0;
    virtual void initialize(bool consent) = 0;
    virtual bool isInitialized() const = 0;
    virtual void loadInterstitial() = 0;
    virtual bool isInterstitialAvailable(int placement) const = 0;
    virtual void showInterstitial(int placement) = 0;
    virtual void loadRewarded() = 0;
    virtual bool isRewardedAvailable(int placement) const = 0;
    virtual void showRewarded(int placement) = 0;
    virtual void showBanner(const BannerView& view, int placement) = 0;
    virtual void hideBanner(const BannerView& view) = 0;
};

class NullAdMediation final : public AdMediation {
public:
    AdSubscription subscribe(AdEvent, AdHandler) override { return {}; }
    void unsubscribe(AdSubscription) override {}
    void setStorePlatform(StorePlatform) override {}
    void initialize(bool) override {}
    bool isInitialized() const override { return false; }
    void loadInterstitial() override {}
    bool isInterstitialAvailable(int) const override { return false; }
    void showInterstitial(int) override {}
    void loadRewarded() override {}
    bool isRewardedAvailable(int) const override { return false; }
    void showRewarded(int) override {}
    void showBanner(const BannerView&, int) override {}
    void hideBanner(const BannerView&) override {}
};

inline AdMediation& AdMediation::none() {
    static NullAdMediation null;
    return null;
}

class AdService final : public System, public AdMediation {
public:
    using Handler = AdHandler;
    using Subscription = AdSubscription;

    // Attaches itself to the world and to services().ads; it must not outlive the world.
    explicit AdService(World& world, AdConfig config = {});
    ~AdService() override;
    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;

    void afterFrameTicks() override;
    // Draws the full-screen ad (with its close button, which a tap works) and the banner.
    void afterGui() override;

    // --- events: subscribe when a component is enabled, unsubscribe when it is disabled ------
    // Safe from inside a handler: a handler added then first hears the next event, one removed
    // hears no more.
    Subscription subscribe(AdEvent kind, Handler handler) override;
    void unsubscribe(Subscription subscription) override;

    // --- initialisation ------------------------------------------------------------------
    void setStorePlatform(StorePlatform platform) override { m_storePlatform = platform; }
    StorePlatform storePlatform() const { return m_storePlatform; }
    void initialize(bool consent) override;
    bool isInitialized() const override { return m_initialized; }
    bool consent() const { return m_consent; }

    // --- interstitials -------------------------------------------------------------------
    // One at a time: a load while one is loading or ready does nothing.
    void loadInterstitial() override { load(m_interstitial); }
    // Ready, initialised and no full-screen ad showing.
    bool isInterstitialAvailable(int placement) const override;
    // Shows at once when available (consuming the loaded ad), else raises InterstitialShowFailed.
    void showInterstitial(int placement) override { show(m_interstitial, placement); }

    // --- rewarded videos -----------------------------------------------------------------
    void loadRewarded() override { load(m_rewarded); }
    bool isRewardedAvailable(int placement) const override;
    void showRewarded(int placement) override { show(m_rewarded, placement); }

    // --- the full-screen ad showing ------------------------------------------------------
    bool showing() const { return m_showing != nullptr; }
    int showingPlacement() const { return m_showing ? m_showPlacement : -1; }
    AdKind showingKind() const { return m_showing ? m_showing->kind : AdKind::Interstitial; }
    // The close button: closes the full-screen ad now; a rewarded video closed early gives no reward.
    void closeAd();

    // --- banner --------------------------------------------------------------------------
    // Shows the banner once loaded (loading it first when needed); hideBanner keeps it loaded.
    void showBanner(int placement);
    void hideBanner();
    // The same for a described banner; hiding names the banner shown, any other does nothing.
    void showBanner(const BannerView& view, int placement) override;
    void hideBanner(const BannerView& view) override;
    std::uint64_t bannerId() const { return m_bannerId; }
    bool bannerVisible() const { return m_bannerWanted && m_banner.ready && m_initialized; }
    int bannerPlacement() const { return m_bannerPlacement; }

    // --- test controls -------------------------------------------------------------------
    void setMode(AdMode mode);
    AdMode mode() const { return m_mode; }
    // Initialised and an ad of that kind ready now.
    void makeReady(AdKind kind = AdKind::Interstitial);
    const std::vector<AdShowRecord>& shows() const { return m_shows; }
    const AdConfig& config() const { return m_config; }

private:
    struct Slot {
        AdKind kind;
        AdEvent loaded;
        AdEvent loadFailed;
        AdEvent shown;
        AdEvent showFailed;
        AdEvent closed;
        bool loading = false;
        bool ready = false;
        std::int64_t dueNs = 0;
    };
    struct Listener {
        std::uint32_t id = 0;
        AdEvent kind = AdEvent::Initialized;
        Handler handler;
    };

    void load(Slot& slot);
    void finishLoad(Slot& slot);
    void show(Slot& slot, int placement);
    bool available(const Slot& slot) const;
    void finishShow(bool completed);
    void finishInitialization();
    void coverGame(bool covered);
    void raise(AdEvent kind, int placement = -1, std::string_view error = {}, AdReward reward = {});
    Slot& slot(AdKind kind);
    void dispatch(const AdEventArgs& args);
    std::int64_t nowNs() const { return m_world.time().realNs(); }
    std::int64_t dueIn(float seconds) const;

    World& m_world;
    AdConfig m_config;
    StorePlatform m_storePlatform = StorePlatform::Unset;
    std::uint64_t m_bannerId = 0;
    AdMode m_mode = AdMode::Normal;

    bool m_consent = false;
    bool m_initializing = false;
    bool m_initialized = false;
    std::int64_t m_initDueNs = 0;

    Slot m_interstitial{
        AdKind::Interstitial,       AdEvent::InterstitialLoaded,     AdEvent::InterstitialLoadFailed,
        AdEvent::InterstitialShown, AdEvent::InterstitialShowFailed, AdEvent::InterstitialClosed};
    Slot m_rewarded{AdKind::Rewarded,       AdEvent::RewardedLoaded,     AdEvent::RewardedLoadFailed,
                    AdEvent::RewardedShown, AdEvent::RewardedShowFailed, AdEvent::RewardedClosed};
    // A banner is never full screen: its show events are never raised.
    Slot m_banner{AdKind::Banner,        AdEvent::BannerLoaded,     AdEvent::BannerLoadFailed,
                  AdEvent::BannerLoaded, AdEvent::BannerLoadFailed, AdEvent::BannerLoaded};
    bool m_bannerWanted = false;
    int m_bannerPlacement = -1;

    const Slot* m_showing = nullptr;
    int m_showPlacement = -1;
    std::int64_t m_showEndNs = 0;
    std::array<bool, 2> m_mutedBefore{};

    std::vector<AdEventArgs> m_queue;
    std::vector<AdEventArgs> m_raising;
    std::vector<Listener> m_listeners;
    std::vector<Listener> m_joining; // added during a dispatch
    std::uint32_t m_nextId = 1;
    int m_dispatching = 0;
    std::vector<AdShowRecord> m_shows;
};

} // namespace engine

namespace kits {
using engine::AdConfig;
using engine::AdEvent;
using engine::AdEventArgs;
using engine::AdKind;
using engine::AdMode;
using engine::AdReward;
using engine::AdService;
using engine::AdShowRecord;
} // namespace kits
