// One thing for the UI drawer to draw: a picture or a text in a pixel rectangle with origin top-left.
// Commands come back to front; a drawer with SDL/GL ES or Dear ImGui draws them in order.
#pragma once

#include "engine/math/math.h"
#include "engine/reflect/asset_ref.h"
#include "engine/ui/image.h"
#include "engine/ui/pixel_rect.h"
#include "engine/ui/text_alignment.h"

#include <string>

namespace engine {

enum class GuiDrawKind : std::uint8_t { Texture, Text };

struct GuiDrawCommand {
    GuiDrawKind kind = GuiDrawKind::Texture;
    PixelRect rect;              // origin top-left
    Vec4 uv{0.f, 0.f, 1.f, 1.f}; // u0, v0, u1, v1 with v growing downwards, like rect
    PictureRef picture;          // Texture
    Color color = Color::white();
    FillMethod fillMethod = FillMethod::None; // radial fills: the drawer cuts the wedge
    float fillAmount = 1.f;
    std::string text; // Text
    int fontSize = 14;
    TextAlignment alignment = TextAlignment::UpperLeft;
};

} // namespace engine
