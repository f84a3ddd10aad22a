// Screen helpers: scaling legacy GUI elements from the 800 x 480 layout they were placed in, and
// hiding the pointer.
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class GuiScale : public engine::Behaviour {
public:
    int idx = 0;
    int fsize = 0;

    static constexpr float kReferenceWidth = 800.f;
    static constexpr float kReferenceHeight = 480.f;

    void onEnable();
    static void describe(engine::Describe<GuiScale>& d);
};

class HideMouse : public engine::Behaviour {
public:
    void onEnable();
};

} // namespace game
