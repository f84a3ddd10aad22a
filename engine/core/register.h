// Registers the core's own components under their scene names: RemoveAfter.
#pragma once

namespace engine {
class ClassRegistry;
void registerCoreComponents(ClassRegistry& registry);
} // namespace engine
