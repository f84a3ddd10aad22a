// Registers the UI component classes under the names scene data uses.
#pragma once

namespace engine {

class ClassRegistry;

// Canvas, UiRect, Button, Text, Image, Slider, PointerHandler, GuiTexture, GuiText.
void registerUiComponents(ClassRegistry& registry);

} // namespace engine
