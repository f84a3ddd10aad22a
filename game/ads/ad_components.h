// Small ad components: a button that requests an interstitial at its placement, a second initialiser
// that preloads both ad kinds, and an inert script kept for scenes that carry it.
#pragma once

#include "engine/core/behaviour.h"
#include "kits/ads/ad_service.h"

namespace game {

class addCalling : public engine::Behaviour {
public:
    int placement = 0;
    void onEnable();
    void showinterstiial();
    static void describe(engine::Describe<addCalling>& d);

private:
    bool m_listening = false; // one listener however often the button is shown again
};

class initialize : public engine::Behaviour {
public:
    void onEnable();
    void onDisable();
    void init();
    static void describe(engine::Describe<initialize>& d);

private:
    engine::AdService::Subscription m_subscription;
};

class MyAddScript : public engine::Behaviour {
public:
    void ShowBanner() {}
    void HideBanner() {}
    void ShowInterstitial() {}
    void ShowRewardedVideo() {}
    void CompleteMethod(bool completed);
    static void describe(engine::Describe<MyAddScript>& d);
};

} // namespace game
