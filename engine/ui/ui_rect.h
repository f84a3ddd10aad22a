// Where a UI element sits inside its parent's rectangle: anchors as fractions of the parent, a pivot,
// and an offset and size in reference pixels that the canvas scales to the screen.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"
#include "engine/ui/pixel_rect.h"

namespace engine {

class UiRect : public Behaviour {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.f, 0.f}; // pivot relative to the anchor reference point
    Vec2 sizeDelta{100.f, 100.f};    // size beyond the span of the anchors

    static void describe(Describe<UiRect>& d) {
        d.field("anchorMin", &UiRect::anchorMin)
            .field("anchorMax", &UiRect::anchorMax)
            .field("pivot", &UiRect::pivot)
            .field("anchoredPosition", &UiRect::anchoredPosition)
            .field("sizeDelta", &UiRect::sizeDelta);
    }
};

// The screen pixel rectangle (origin bottom-left) of a UI entity: the root canvas fills the screen, an
// entity with a UiRect is laid out in its parent's rectangle, any other entity passes its parent's on.
PixelRect uiScreenRect(Entity entity);

// The same layout step for one rectangle, for callers that already know the parent's.
PixelRect layoutRect(const UiRect& rect, const PixelRect& parent, float scale);

} // namespace engine
