// Process-wide switches read by several scenes; an instance in a scene does nothing by itself.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class GlobalEngine : public engine::Behaviour {
public:
    static inline bool soundEnable = true;
    static inline bool musicEnable = true;
    static inline bool moreEnable = false;
    static inline bool rateEnable = false;
    static inline int maxLevel = 0;
    static inline int currentScene = 0;

    static void resetForNewProcess() {
        soundEnable = true;
        musicEnable = true;
        moreEnable = false;
        rateEnable = false;
        maxLevel = 0;
        currentScene = 0;
    }
};

} // namespace game
