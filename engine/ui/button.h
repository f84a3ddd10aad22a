// A tappable button: scene-data bindings and code listeners run on a click (press then release over
// it) while it is interactable and active. Its tint colours tell the drawer how to show its state.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/asset_ref.h"
#include "engine/reflect/describe.h"
#include "engine/ui/binding.h"

#include <functional>
#include <vector>

namespace engine {

class Button : public Behaviour {
public:
    bool interactable = true;
    std::vector<Binding> onClick;
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    ClipRef clickSound; // played as an effect on every click; none when unset

    // Set up at start; they run after the bindings, in the order added.
    void addListener(std::function<void()> listener) { m_listeners.push_back(std::move(listener)); }
    void removeAllListeners() { m_listeners.clear(); }
    // Runs the click now, whatever the state; the GUI system checks interactable and active first.
    void invokeClick();
    bool pressed() const { return m_pressed; }
    bool canClick() const { return interactable && isActiveAndEnabled(); }
    Color tint() const;

    void SetInteractable(bool value) { interactable = value; }
    void onDisable() { m_pressed = false; }

    static void describe(Describe<Button>& d) {
        d.field("interactable", &Button::interactable)
            .field("onClick", &Button::onClick)
            .field("normalColor", &Button::normalColor)
            .field("pressedColor", &Button::pressedColor)
            .field("disabledColor", &Button::disabledColor)
            .field("clickSound", &Button::clickSound);
        d.op("SetInteractable", &Button::SetInteractable);
    }

private:
    friend class GuiSystem;
    bool m_pressed = false;
    std::vector<std::function<void()>> m_listeners;
};

} // namespace engine
