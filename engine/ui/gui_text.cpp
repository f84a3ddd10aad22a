/*
 * Converts the text's screen fractions to a pixel anchor and queues it on the GuiSystem during
 * onGui, drawing nothing if there is none.
 */
#include "engine/ui/gui_text.h"

#include "engine/core/world.h"
#include "engine/ui/gui_system.h"

namespace engine {

Vec2 GuiText::screenPosition() const {
    const Screen& screen = services().screen;
    const Vec3 at = transform().position(); // fractions of the screen
    return Vec2{at.x * static_cast<float>(screen.width), at.y * static_cast<float>(screen.height)} +
           pixelOffset;
}

void GuiText::onGui() {
    GuiSystem* gui = services().gui;
    if (!gui) return;
    const Vec2 at = screenPosition();
    // Zero width and height make the rectangle a point, leaving placement to the alignment.
    const PixelRect anchor{at.x, static_cast<float>(services().screen.height) - at.y, 0.f, 0.f};
    gui->drawText(anchor, text, fontSize, color, alignment);
}

} // namespace engine
