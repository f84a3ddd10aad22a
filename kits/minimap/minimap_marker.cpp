/*
 * Takes a marker off the map at once or after a fade; the stored end time drives the alpha and
 * makes a repeated fade request do nothing.
 */
#include "kits/minimap/minimap_marker.h"

#include "engine/core/world.h"

namespace kits {

void MinimapMarker::remove(bool immediately) {
    if (m_hidden) return;
    if (immediately || fadeDuration <= 0.f) return finishRemoval();
    if (fading()) return;
    m_fadeEndNs = world().time().gameNs() + engine::secondsToNs(fadeDuration);
    invoke(&MinimapMarker::finishRemoval, fadeDuration);
}

float MinimapMarker::alpha() const {
    if (m_hidden) return 0.f;
    if (!fading()) return 1.f;
    // With 0.125 s left of a 0.5 s fade this gives 0.25.
    const double left = engine::nsToSeconds(m_fadeEndNs - world().time().gameNs());
    return engine::clamp01(static_cast<float>(left / fadeDuration));
}

void MinimapMarker::finishRemoval() {
    m_hidden = true;
    world().remove(*this);
}

} // namespace kits
