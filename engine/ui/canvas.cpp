#include "engine/ui/canvas.h"

#include "engine/core/services.h"
#include "engine/core/world.h"

#include <cmath>

namespace engine {

float Canvas::scaleFor(const Screen& screen) const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor;
    if (referenceResolution.x <= 0.f || referenceResolution.y <= 0.f) return 1.f;
    // Blending in log space keeps "half way" symmetric: 2x wider and 2x shorter meet at 1.
    const float logWidth = std::log2(static_cast<float>(screen.width) / referenceResolution.x);
    const float logHeight = std::log2(static_cast<float>(screen.height) / referenceResolution.y);
    return std::exp2(logWidth + (logHeight - logWidth) * clamp01(matchWidthOrHeight));
}

Canvas* rootCanvasOf(Entity entity) {
    Canvas* found = nullptr;
    for (Entity e = entity; e; e = e.transform().parent())
        if (Canvas* c = e.getComponent<Canvas>()) found = c;
    return found;
}

} // namespace engine
