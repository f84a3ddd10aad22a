// An on-screen button that holds a named input button while a finger is on it (punch, kick, jump), or
// while its keyboard key is held, so the hero's controller reads touch and keys the same way. Sits
// beside a PointerHandler.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/input/input.h"
#include "engine/reflect/describe.h"

#include <string>

namespace kits {

class TouchButton final : public engine::Behaviour {
public:
    std::string buttonName = "Fire1";
    std::string key; // a key name such as "J", read at start; empty: touch only

    void onStart();
    void onFrameTick();
    void onDisable();

    static void describe(engine::Describe<TouchButton>& d) {
        d.field("buttonName", &TouchButton::buttonName).field("key", &TouchButton::key);
    }

private:
    bool m_held = false;
    engine::Key m_key = engine::Key::Unknown;
};

} // namespace kits
