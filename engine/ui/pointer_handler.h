// Bindings for a finger going down on and coming up from a UI element, for controls that act while
// held (hold-to-fire). Being disabled while held counts as the finger coming up, so nothing sticks on.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"
#include "engine/ui/binding.h"

#include <vector>

namespace engine {

class PointerHandler : public Behaviour {
public:
    std::vector<Binding> onPointerDown;
    std::vector<Binding> onPointerUp;

    bool held() const { return m_held; }
    // Each runs its bindings once per change of the held state.
    void pointerDown();
    void pointerUp();

    void onDisable() { pointerUp(); }

    static void describe(Describe<PointerHandler>& d) {
        d.field("onPointerDown", &PointerHandler::onPointerDown)
            .field("onPointerUp", &PointerHandler::onPointerUp);
    }

private:
    bool m_held = false;
};

} // namespace engine
