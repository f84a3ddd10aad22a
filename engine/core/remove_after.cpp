/*
 * Queues the entity's removal once, at start; changing the delay afterwards has no effect.
 */
#include "engine/core/remove_after.h"

#include "engine/core/register.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"

namespace engine {

void RemoveAfter::onStart() {
    // Zero or less removes it in this frame's sweep.
    world().remove(entity(), delay);
}

void RemoveAfter::describe(Describe<RemoveAfter>& d) {
    d.field("delay", &RemoveAfter::delay);
}

void registerCoreComponents(ClassRegistry& registry) {
    registry.add<RemoveAfter>("RemoveAfter");
}

} // namespace engine
