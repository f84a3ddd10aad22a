// Registers the navigation components under their scene names: NavMeshAgent.
#pragma once

namespace engine {
class ClassRegistry;
void registerNavigationComponents(ClassRegistry& registry);
} // namespace engine
