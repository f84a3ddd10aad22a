#include "kits/minimap/register.h"

#include "engine/reflect/registry.h"
#include "kits/minimap/minimap_marker.h"
#include "kits/minimap/minimap_view.h"

namespace kits {

void registerMinimapKit(engine::ClassRegistry& registry) {
    // After everything that moves in the late tick, so the view sees this frame's placement.
    registry.add<MinimapView>("MinimapView", 100);
    registry.add<MinimapMarker>("MinimapMarker");
}

} // namespace kits
