#include "engine/ui/button.h"

#include "engine/audio/audio_system.h"
#include "engine/core/world.h"

namespace engine {

void Button::invokeClick() {
    // First, so a click that changes the scene is still heard.
    if (AudioSystem* audio = world().services().audio; audio && clickSound) {
        VoiceRequest click;
        click.clip = clickSound;
        click.ignorePause = true; // a menu over a paused game still answers
        audio->play(click);
    }
    invokeBindings(world(), onClick, entity());
    for (std::size_t i = 0; i < m_listeners.size(); ++i)
        m_listeners[i]();
}

Color Button::tint() const {
    if (!interactable) return disabledColor;
    return m_pressed ? pressedColor : normalColor;
}

} // namespace engine
