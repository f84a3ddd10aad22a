// Registers the touch kit's components under their scene names: TouchAxes.
#pragma once

namespace engine {
class ClassRegistry;
}

namespace kits {
void registerTouchKit(engine::ClassRegistry& registry);
} // namespace kits
