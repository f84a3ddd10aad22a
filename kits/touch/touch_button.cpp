#include "kits/touch/touch_button.h"

#include "engine/core/world.h"
#include "engine/ui/pointer_handler.h"

namespace kits {

void TouchButton::onFrameTick() {
    const auto* handler = getComponent<engine::PointerHandler>();
    const engine::Key k = key.empty() ? engine::Key::Unknown : engine::keyFromName(key);
    const bool held = (handler && handler->held()) || (k != engine::Key::Unknown && services().input.key(k));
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
