/*
 * Places the picture in bottom-left pixels, then flips it to the top-left origin that
 * drawTexture() expects.
 */
#include "engine/ui/gui_texture.h"

#include "engine/core/world.h"
#include "engine/ui/gui_system.h"

namespace engine {

PixelRect GuiTexture::screenRect() const {
    const Screen& screen = services().screen;
    const Vec3 at = transform().position(); // fractions of the screen
    // On a screen 800 wide, x 0.5 with an inset of -32 puts the left edge at 368.
    return {at.x * static_cast<float>(screen.width) + pixelInset.x,
            at.y * static_cast<float>(screen.height) + pixelInset.y, pixelInset.z, pixelInset.w};
}

void GuiTexture::onGui() {
    if (GuiSystem* gui = services().gui)
        gui->drawTexture(screenRect().flippedY(static_cast<float>(services().screen.height)), picture, color);
}

} // namespace engine
