// An on-screen button that holds a named input button while a finger is on it (punch, kick, jump), or
// while its keyboard key is held, so the hero's controller reads touch and keys the same way. Sits
// beside a PointerHandler.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"

#include <string>

namespace kits {

class TouchButton : public engine::Behaviour {
public:
    std::string buttonName = "Fire1";
    std::string key; // a key name such as "J"; empty: touch only

    void onFrameTick();
    void onDisable() override;

    static void describe(engine::Describe<TouchButton>& d) {
        d.field("buttonName", &TouchButton::buttonName).field("key", &TouchButton::key);
    }

private:
    bool m_held = false;
};

} // namespace kits
