// The back key on an open dialog or panel: one press clicks the panel's own way out (its cancel, later
// or resume button), so the key does exactly what that button does, once per press.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/ui/button.h"

namespace game {

class BackKeyButton : public engine::Behaviour {
public:
    engine::Ref<engine::Button> button;

    void onFrameTick();
    static void describe(engine::Describe<BackKeyButton>& d);
};

} // namespace game
