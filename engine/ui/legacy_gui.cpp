/*
 * Places legacy pictures and texts by turning their transform's screen fractions into pixels, and
 * queues them on the GuiSystem during onGui. Positions stay bottom-left until the draw call, where
 * y is flipped.
 */
#include "engine/core/world.h"
#include "engine/ui/gui_system.h"
#include "engine/ui/gui_text.h"
#include "engine/ui/gui_texture.h"

namespace engine {

namespace {
Vec2 viewportToPixels(const Transform& t, const Screen& screen) {
    const Vec3 p = t.position();
    return {p.x * static_cast<float>(screen.width), p.y * static_cast<float>(screen.height)};
}
} // namespace

PixelRect GuiTexture::screenRect() const {
    const Vec2 at = viewportToPixels(transform(), services().screen);
    // Only the position follows the screen size; width and height stay fixed in pixels.
    return {at.x + pixelInset.x, at.y + pixelInset.y, pixelInset.z, pixelInset.w};
}

void GuiTexture::onGui() {
    if (GuiSystem* gui = services().gui)
        gui->drawTexture(screenRect().flippedY(static_cast<float>(services().screen.height)), picture, color);
}

Vec2 GuiText::screenPosition() const {
    return viewportToPixels(transform(), services().screen) + pixelOffset;
}

void GuiText::onGui() {
    GuiSystem* gui = services().gui;
    if (!gui) return;
    const Vec2 at = screenPosition();
    // On a screen 600 tall, an anchor at y 450 is passed on as 150 from the top.
    const PixelRect anchor{at.x, static_cast<float>(services().screen.height) - at.y, 0.f, 0.f};
    gui->drawText(anchor, text, fontSize, color, alignment);
}

} // namespace engine
