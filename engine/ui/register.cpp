/*
 * Ties each UI component class to the string it is looked up by in the registry.
 */
#include "engine/ui/register.h"

#include "engine/reflect/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gui_text.h"
#include "engine/ui/gui_texture.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_handler.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace engine {

void registerUiComponents(ClassRegistry& registry) {
    // The strings are separate from the C++ names: renaming a class can leave its string alone,
    // while changing a string breaks scene data that uses it.
    registry.add<Canvas>("Canvas");
    registry.add<UiRect>("UiRect");
    registry.add<Button>("Button");
    registry.add<Text>("Text");
    registry.add<Image>("Image");
    registry.add<Slider>("Slider");
    registry.add<PointerHandler>("PointerHandler");
    registry.add<GuiTexture>("GuiTexture");
    registry.add<GuiText>("GuiText");
}

} // namespace engine
