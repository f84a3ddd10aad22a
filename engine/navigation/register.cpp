/*
 * Enters NavMeshAgent in the caller's registry, keyed by a string independent of the C++ name.
 */
#include "engine/navigation/register.h"

#include "engine/navigation/nav_mesh_agent.h"
#include "engine/reflect/registry.h"

namespace engine {

void registerNavigationComponents(ClassRegistry& registry) {
    registry.add<NavMeshAgent>("NavMeshAgent");
}

} // namespace engine
