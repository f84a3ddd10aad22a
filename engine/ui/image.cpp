/*
 * Works out which part of a picture its fill leaves visible.
 */
#include "engine/ui/image.h"

namespace engine {

FilledQuad Image::filledQuad(const PixelRect& rect) const {
    const float amount = fill();
    switch (fillMethod) {
    case FillMethod::Horizontal:
        // Cropping rectangle and uv alike avoids squeezing the picture: 200 wide at 0.25 becomes
        // 50 wide with u ending at 0.25.
        return {{rect.x, rect.y, rect.width * amount, rect.height}, {0.f, 0.f, amount, 1.f}};
    case FillMethod::Vertical:
        return {{rect.x, rect.y, rect.width, rect.height * amount}, {0.f, 0.f, 1.f, amount}};
    case FillMethod::None:
    case FillMethod::Radial360:
        break;
    }
    return {rect, {0.f, 0.f, 1.f, 1.f}};
}

} // namespace engine
