#include "game/ads/ad_initializer.h"

#include "engine/core/world.h"
#include "engine/reflect/describe.h"
#include "kits/ads/ad_service.h"

namespace game {

void AdInitializer::describe(engine::Describe<AdInitializer>& d) { d.op("showInter", &AdInitializer::showInter); }

void AdInitializer::onCreate() {
    if (!instance) {
        instance = engine::Ref<AdInitializer>(this);
        world().keepAcrossScenes(entity());
        return;
    }
    if (instance.get() != this) world().remove(entity());
}

void AdInitializer::showInter(int name) {
    engine::AdService* ads = services().ads;
    if (!ads || !ads->isInitialized()) return;
    if (!ads->isInterstitialAvailable(name)) return;
    ads->showInterstitial(name);
}

} // namespace game
