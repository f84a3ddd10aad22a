/*
 * The view, which copies its target's position, is registered at the kAfterMovement order; the
 * marker keeps the default.
 */
#include "kits/minimap/register.h"

#include "engine/reflect/registry.h"
#include "kits/minimap/minimap_marker.h"
#include "kits/minimap/minimap_view.h"

namespace kits {

void registerMinimapKit(engine::ClassRegistry& registry) {
    registry.add<MinimapView>("MinimapView", engine::order::kAfterMovement);
    registry.add<MinimapMarker>("MinimapMarker");
}

} // namespace kits
