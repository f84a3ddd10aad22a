#include "kits/touch/touch_button.h"

#include "engine/core/world.h"
#include "engine/ui/pointer_handler.h"

namespace kits {

void TouchButton::onStart() {
    m_key = key.empty() ? engine::Key::Unknown : engine::keyFromName(key);
}

void TouchButton::onFrameTick() {
    const auto* handler = getComponent<engine::PointerHandler>();
    const bool held =
        (handler && handler->held()) || (m_key != engine::Key::Unknown && services().input.key(m_key));
    // Only on a change, so a key mapped to the same button is not overridden every frame.
    if (held == m_held) return;
    m_held = held;
    services().input.setButton(buttonName, held);
}

void TouchButton::onDisable() {
    if (!m_held) return;
    m_held = false;
    services().input.setButton(buttonName, false);
}

} // namespace kits
