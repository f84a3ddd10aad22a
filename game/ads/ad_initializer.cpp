/*
 * Drives the ad service from one surviving component. onCreate settles which instance stays, and
 * onEnable initialises the service and subscribes the handlers that load ads, show the banner and
 * write log lines. Requests to show an ad check that the service is initialised and an ad is
 * available, and otherwise give up without queuing. The next ad is requested from the event
 * handlers, so a show request normally finds one already loaded.
 */
#include "game/ads/ad_initializer.h"

#include "engine/core/world.h"
#include "engine/reflect/describe.h"
#include "game/ads/placements.h"

namespace game {

using engine::AdEvent;

void AdInitializer::describe(engine::Describe<AdInitializer>& d) {
    d.op("showInter", &AdInitializer::showInter)
        .op("hideBanner", &AdInitializer::hideBanner)
        .op("Showbanner", &AdInitializer::Showbanner)
        .op("CheckInitilaisation", &AdInitializer::CheckInitilaisation);
}

// The function-local static gives Showbanner and hideBanner the same object, so the view passed
// for hiding is the one passed for showing.
engine::BannerView& AdInitializer::bannerView() {
    // Type 0: the service's configured banner. Any id other than 0 (none shown) names it.
    static engine::BannerView view{0, 1};
    return view;
}

// The first instance claims the static handle and is kept across scene loads. A later scene that
// carries its own copy finds the handle taken, and that copy removes its whole entity, not just
// this component.
void AdInitializer::onCreate() {
    if (!instance) {
        instance = engine::Ref<AdInitializer>(this);
        world().keepAcrossScenes(entity());
        return;
    }
    if (instance.get() != this) world().remove(entity());
}

void AdInitializer::onEnable() {
    if (instance.get() != this) return; // a duplicate about to go sets nothing up
    service().setStorePlatform(engine::StorePlatform::GooglePlay);
    service().initialize(false);
    subscribe(AdEvent::Initialized, &AdInitializer::CheckInitilaisation);
    subscribe(AdEvent::Initialized, &AdInitializer::Showbanner);
    subscribe(AdEvent::InterstitialShowFailed, &AdInitializer::OnAdFailedToShowEvent);
    subscribe(AdEvent::InterstitialLoaded, &AdInitializer::OnInterstitialAdLoadedEvent);
    subscribe(AdEvent::InterstitialShown, &AdInitializer::OnInterstitialAdShowedEvent);
    subscribe(AdEvent::InterstitialClosed, &AdInitializer::OnInterstitialAdClosesEvent);
    subscribe(AdEvent::RewardedShown, &AdInitializer::OnRewardedVideoAdShowedEvent);
    subscribe(AdEvent::RewardedShowFailed, &AdInitializer::OnRewardedAdFailedToShowEvent);
    subscribe(AdEvent::RewardedLoadFailed, &AdInitializer::OnRewardedAdFailedToLoadEvent);
    subscribe(AdEvent::RewardedCompleted, &AdInitializer::OnRewardedVideoAdShowedEvent);
    subscribe(AdEvent::RewardedLoaded, &AdInitializer::OnRewardedVideoAdLoadedEvent);
}

void AdInitializer::onDisable() {
    // Every handler captures `this`, so the subscriptions have to end here. Clearing the list
    // keeps a later enable from adding to handles already given up; a duplicate's list is empty
    // and the loop does nothing.
    for (const auto& s : m_subscriptions)
        service().unsubscribe(s);
    m_subscriptions.clear();
}

// Adapts a handler without parameters to the service's listener form by dropping the event
// arguments, and stores the handle for onDisable.
void AdInitializer::subscribe(AdEvent event, void (AdInitializer::*handler)()) {
    m_subscriptions.push_back(
        service().subscribe(event, [this, handler](const engine::AdEventArgs&) { (this->*handler)(); }));
}

// `name` is a placement number. With no interstitial available the request is dropped and no load
// is started here; loads come from CheckInitilaisation and the event handlers.
void AdInitializer::showInter(int name) {
    if (!initialised()) return;
    if (!service().isInterstitialAvailable(name)) return;
    service().showInterstitial(name);
}

void AdInitializer::showRewarded(int name, Callback _successCallback) {
    // Pointers are passed because elements of an initializer_list are const and could not be moved
    // from. They point at this call's own parameter, which stays alive until showRewardedWith
    // returns.
    showRewardedWith(name, {&_successCallback});
}

void AdInitializer::showRewarded2(int name, Callback _successCallback, Callback _successCallback2) {
    showRewardedWith(name, {&_successCallback, &_successCallback2});
}

void AdInitializer::showRewardedWith(int name, std::initializer_list<Callback*> callbacks) {
    if (!initialised()) return;
    engine::AdMediation& ads = service();
    if (!ads.isRewardedAvailable(name)) {
        // Starts a load for a later request. The callbacks are dropped without being subscribed,
        // so this request can never give a reward.
        ads.loadRewarded();
        return;
    }
    // The reward callbacks stay subscribed, as the service's own listeners do.
    for (Callback* c : callbacks)
        ads.subscribe(AdEvent::RewardedCompleted, std::move(*c));
    // Shown after subscribing, so a completion reported during this call still reaches the
    // callbacks.
    ads.showRewarded(name);
}

void AdInitializer::hideBanner() {
    if (initialised()) service().hideBanner(bannerView());
}

void AdInitializer::Showbanner() {
    service().showBanner(bannerView(), kPlacementMainMenu);
}

// Starts the first load of each ad kind once the service reports that it is initialised.
void AdInitializer::CheckInitilaisation() {
    service().loadInterstitial();
    service().loadRewarded();
}

void AdInitializer::OnAdFailedToShowEvent() {
    if (initialised()) service().loadInterstitial();
    services().log->write("On Failed To Show Ad Event");
}

void AdInitializer::OnInterstitialAdLoadedEvent() {
    services().log->write("On Ad Loaded Successfully Event");
}

void AdInitializer::OnInterstitialAdShowedEvent() {
    if (initialised()) service().loadInterstitial();
    services().log->write("On Ad Shown Event");
}

void AdInitializer::OnInterstitialAdClosesEvent() {
    // Asks for the next interstitial as this one goes away, so the following screen's request can
    // find one ready.
    if (initialised()) service().loadInterstitial();
    services().log->write("On Ad Closed Event");
}

void AdInitializer::OnRewardedVideoAdShowedEvent() {
    if (initialised()) service().loadRewarded();
    services().log->write("On Rewarded Ad Shown Event");
}

void AdInitializer::OnRewardedAdFailedToShowEvent() {
    if (initialised()) service().loadRewarded();
    services().log->write("On Failed To Show Rewarded Video Ad Event");
}

void AdInitializer::OnRewardedAdFailedToLoadEvent() {
    if (initialised()) service().loadRewarded();
    services().log->write("On Failed To Load Rewarded Video Ad Event");
}

void AdInitializer::OnRewardedVideoAdLoadedEvent() {
    services().log->write("On Rewarded Video Ad Loaded Successfully Event");
}

} // namespace game
