#include "engine/ui/button.h"

#include "engine/core/world.h"

namespace engine {

void Button::invokeClick() {
    invokeBindings(world(), onClick, entity());
    for (std::size_t i = 0; i < m_listeners.size(); ++i)
        m_listeners[i]();
}

Color Button::tint() const {
    if (!interactable) return disabledColor;
    return m_pressed ? pressedColor : normalColor;
}

} // namespace engine
