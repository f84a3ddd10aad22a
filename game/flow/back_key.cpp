#include "game/flow/back_key.h"

#include "engine/core/world.h"
#include "engine/reflect/describe.h"
#include "engine/ui/gui_system.h"

namespace game {

void BackKeyButton::describe(engine::Describe<BackKeyButton>& d) {
    d.field("button", &BackKeyButton::button).required();
}

void BackKeyButton::onFrameTick() {
    engine::Input& input = services().input;
    if (!input.keyDown(engine::Key::Back)) return;
    engine::Button* target = button.get();
    if (!target || !target->canClick()) return;
    // Taken before the click, so the menu under the dialog does not see the same press.
    input.consume(engine::Key::Back);
    if (engine::GuiSystem* gui = services().gui)
        gui->click(target->entity());
    else
        target->invokeClick();
}

} // namespace game
