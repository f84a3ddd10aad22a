// A rectangle in screen pixels. UI layout and pointer input use origin bottom-left; GUI draw commands
// use origin top-left, as immediate-mode drawers expect.
#pragma once

#include "engine/math/math.h"

namespace engine {

struct PixelRect {
    float x = 0.f;
    float y = 0.f;
    float width = 0.f;
    float height = 0.f;

    bool contains(const Vec2& p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // The same rectangle with the y origin moved to the other edge of a screen this tall.
    PixelRect flippedY(float screenHeight) const { return {x, screenHeight - y - height, width, height}; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

} // namespace engine
