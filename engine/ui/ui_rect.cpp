/*
 * Computes the screen rectangle of a UI entity by recursing up to its root canvas, then applying
 * each UiRect on the way back down with the root's scale.
 */
#include "engine/ui/ui_rect.h"

#include "engine/core/world.h"
#include "engine/ui/canvas.h"

namespace engine {

PixelRect layoutRect(const UiRect& rect, const PixelRect& parent, float scale) {
    const Vec2 origin{parent.x, parent.y};
    const Vec2 size{parent.width, parent.height};
    const Vec2 anchorLow = origin + rect.anchorMin * size;
    const Vec2 anchorHigh = origin + rect.anchorMax * size;
    const Vec2 ownSize = anchorHigh - anchorLow + rect.sizeDelta * scale;
    // In an 800x600 parent at scale 2, centred anchors and pivot with offset (0, 50) and size
    // 100x100 give a pivot at (400, 400), a size of 200x200 and a low corner at (300, 300).
    const Vec2 pivotAt = anchorLow + (anchorHigh - anchorLow) * rect.pivot + rect.anchoredPosition * scale;
    const Vec2 low = pivotAt - rect.pivot * ownSize;
    return {low.x, low.y, ownSize.x, ownSize.y};
}

namespace {

PixelRect rectUnder(Entity entity, const Canvas* root, const PixelRect& screen, float scale) {
    // Stops before the root's own UiRect is applied; without a root, the climb ends above the
    // topmost entity.
    if (!entity || (root && entity.getComponent<Canvas>() == root)) return screen;
    const PixelRect parent = rectUnder(entity.transform().parent(), root, screen, scale);
    const UiRect* own = entity.getComponent<UiRect>();
    return own ? layoutRect(*own, parent, scale) : parent;
}

} // namespace

PixelRect uiScreenRect(Entity entity) {
    if (!entity) return {};
    const Screen& screen = entity.world()->services().screen;
    const PixelRect full{0.f, 0.f, static_cast<float>(screen.width), static_cast<float>(screen.height)};
    // Without a canvas, reference pixels are screen pixels.
    const Canvas* root = rootCanvasOf(entity);
    return rectUnder(entity, root, full, root ? root->scaleFor(screen) : 1.f);
}

} // namespace engine
