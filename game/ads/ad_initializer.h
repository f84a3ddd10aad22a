// The ad controller: one instance that survives scene loads, through which every screen asks for an
// interstitial at its placement. A request shows an ad only when one is ready and never waits.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/component_pool.h"

namespace game {

class AdInitializer : public engine::Behaviour {
public:
    static inline engine::Ref<AdInitializer> instance;
    static inline bool isInit = false;

    void onCreate() override;
    void showInter(int name);

    static void describe(engine::Describe<AdInitializer>& d);
    static void resetForNewProcess() {
        instance = {};
        isInit = false;
    }
};

} // namespace game
