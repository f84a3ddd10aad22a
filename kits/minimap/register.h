// Registers the minimap kit's components under their scene names: MinimapView and MinimapMarker.
#pragma once

namespace engine {
class ClassRegistry;
}

namespace kits {
void registerMinimapKit(engine::ClassRegistry& registry);
} // namespace kits
