// Legacy screen-space picture: placed at its transform's x, y as fractions of the screen plus a pixel
// inset, drawn through the GUI pass. Old-style touch buttons hit-test it themselves.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"
#include "engine/ui/pixel_rect.h"

namespace engine {

class GuiTexture : public Behaviour {
public:
    PictureRef picture;
    Vec4 pixelInset{0.f, 0.f, 64.f, 64.f}; // x, y offset and width, height in pixels
    Color color = Color::white();

    // Origin bottom-left.
    PixelRect screenRect() const;
    bool hitTest(const Vec2& screenPoint) const {
        return isActiveAndEnabled() && screenRect().contains(screenPoint);
    }
    void onGui();

    static void describe(Describe<GuiTexture>& d) {
        d.field("picture", &GuiTexture::picture)
            .field("pixelInset", &GuiTexture::pixelInset)
            .field("color", &GuiTexture::color);
    }
};

} // namespace engine
