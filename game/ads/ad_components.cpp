/*
 * Connects scene buttons and scene start-up to the ad service. A press on addCalling's button goes
 * through AdInitializer's static request, which does nothing while no instance exists. The
 * initialize component talks to the service directly and loads both ad kinds when the Initialized
 * event arrives.
 */
#include "game/ads/ad_components.h"

#include "engine/core/world.h"
#include "engine/reflect/describe.h"
#include "engine/ui/button.h"
#include "game/ads/ad_initializer.h"

namespace game {

void addCalling::describe(engine::Describe<addCalling>& d) {
    d.field("placement", &addCalling::placement);
    d.op("showinterstiial", &addCalling::showinterstiial);
}

void addCalling::onEnable() {
    if (m_listening) return;
    if (auto* button = getComponent<engine::Button>()) {
        button->addListener([this] { showinterstiial(); });
        // Set only when a Button was found, so a later enable looks again if there was none.
        m_listening = true;
    }
}

void addCalling::showinterstiial() {
    AdInitializer::requestInterstitial(placement);
}

void initialize::describe(engine::Describe<initialize>& d) {
    d.op("init", &initialize::init);
}

void initialize::onEnable() {
    services().ads->initialize(true);
    m_subscription = services().ads->subscribe(engine::AdEvent::Initialized,
                                               [this](const engine::AdEventArgs&) { init(); });
}

void initialize::onDisable() {
    // The lambda holds `this`, so it must not outlive the enabled state; the cleared handle makes
    // a second disable skip the unsubscribe.
    if (m_subscription) services().ads->unsubscribe(m_subscription);
    m_subscription = {};
}

void initialize::init() {
    services().ads->loadInterstitial();
    services().ads->loadRewarded();
}

void MyAddScript::describe(engine::Describe<MyAddScript>& d) {
    d.op("ShowBanner", &MyAddScript::ShowBanner)
        .op("HideBanner", &MyAddScript::HideBanner)
        .op("ShowInterstitial", &MyAddScript::ShowInterstitial)
        .op("ShowRewardedVideo", &MyAddScript::ShowRewardedVideo)
        .op("CompleteMethod", &MyAddScript::CompleteMethod);
}

void MyAddScript::CompleteMethod(bool completed) {
    if (completed) services().log->write("Reward Given");
}

} // namespace game
