// The ad controller: one instance that survives scene loads. It initialises the ad-mediation service,
// keeps an interstitial and a rewarded video loaded, shows the banner, and serves every screen's
// request for an interstitial at its placement (shown only when one is ready, never waited for).
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/static_handle.h"
#include "kits/ads/ad_service.h"

#include <functional>
#include <vector>

namespace game {

class AdInitializer : public engine::Behaviour {
public:
    using Callback = std::function<void(const engine::AdEventArgs&)>;

    static inline engine::StaticHandle<engine::Ref<AdInitializer>> instance;
    static inline bool isInit = false;
    static engine::BannerView& bannerView(); // created once per process

    void onCreate();
    void onEnable();
    void onDisable();

    void showInter(int name);
    // For the screens: asks the surviving instance, when there is one, for an interstitial.
    static void requestInterstitial(int placement) {
        if (instance) instance->showInter(placement);
    }
    void showRewarded(int name, Callback _successCallback);
    void showRewarded2(int name, Callback _successCallback, Callback _successCallback2);
    void hideBanner();
    void Showbanner();
    void CheckInitilaisation();

    void OnAdFailedToShowEvent();
    void OnInterstitialAdLoadedEvent();
    void OnInterstitialAdShowedEvent();
    void OnInterstitialAdClosesEvent();
    void OnRewardedVideoAdShowedEvent();
    void OnRewardedAdFailedToShowEvent();
    void OnRewardedAdFailedToLoadEvent();
    void OnRewardedVideoAdLoadedEvent();

    static void describe(engine::Describe<AdInitializer>& d);
    static void resetForNewProcess() { isInit = false; }

private:
    engine::AdMediation& service() const { return *services().ads; }
    bool initialised() const { return service().isInitialized(); }
    void subscribe(engine::AdEvent event, void (AdInitializer::*handler)());
    void showRewardedWith(int name, std::initializer_list<Callback*> callbacks);

    std::vector<engine::AdService::Subscription> m_subscriptions;
};

} // namespace game
