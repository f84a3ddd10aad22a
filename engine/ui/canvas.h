// The root of a screen-space UI tree: maps reference pixels of the layout data to screen pixels, so a
// layout made for one resolution scales with the phone's screen.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"

#include <array>
#include <span>
#include <string_view>

namespace engine {

struct Screen;

enum class CanvasScaleMode : std::uint8_t { ConstantPixelSize, ScaleWithScreenSize };
inline std::span<const std::string_view> enumNames(CanvasScaleMode) {
    static constexpr std::array<std::string_view, 2> kNames = {"constantPixelSize", "scaleWithScreenSize"};
    return kNames;
}

class Canvas : public Behaviour {
public:
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{800.f, 600.f};
    // 0 scales with the width, 1 with the height; in between blends the two logarithmically.
    float matchWidthOrHeight = 0.f;
    float scaleFactor = 1.f; // constantPixelSize only
    int sortOrder = 0;       // higher draws on top and is hit first

    // Screen pixels per reference pixel on a screen of this size.
    float scaleFor(const Screen& screen) const;

    static void describe(Describe<Canvas>& d) {
        d.field("scaleMode", &Canvas::scaleMode)
            .field("referenceResolution", &Canvas::referenceResolution)
            .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
            .field("scaleFactor", &Canvas::scaleFactor)
            .field("sortOrder", &Canvas::sortOrder);
    }
};

// The outermost canvas above (or on) an entity, which sets the scale of everything under it.
Canvas* rootCanvasOf(Entity entity);

} // namespace engine
