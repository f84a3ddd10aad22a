/*
 * Resolves a binding by name at the moment it is invoked: target entity, then class, then
 * component, then operation, with a failed step logging its own problem and ending the call with
 * false. An empty component name branches off early to the entity's own SetActive. The list form
 * runs the single form on each entry.
 */
#include "engine/ui/binding.h"

#include "engine/core/world.h"
#include "engine/reflect/registry.h"

#include <fmt/format.h>

namespace engine {

namespace {

constexpr std::string_view kSetActive = "SetActive";

// Compares types for equality, with no walk up base classes; of several matches the first in the
// entity's list is taken.
Behaviour* componentNamed(World& world, Entity target, const ClassInfo& info) {
    const World::EntityRecord* r = world.record(target.id());
    if (!r) return nullptr;
    for (Behaviour* c : r->components)
        if (c->type() == info.type) return c;
    return nullptr;
}

// Returns false in every case, so a caller can log and leave in one statement.
bool fail(World& world, Entity source, const Binding& b, std::string_view problem) {
    world.log().write(fmt::format("Binding on {} ({}.{}): {}", world.pathOf(source),
                                  b.component.empty() ? "entity" : b.component, b.operation, problem));
    return false;
}

} // namespace

bool invokeBinding(World& world, const Binding& b, Entity source) {
    if (!b.target) return fail(world, source, b, "target entity is missing");
    if (b.component.empty()) {
        if (b.operation != kSetActive)
            return fail(world, source, b, "an entity has only the operation SetActive");
        if (b.argument.kind() != ArgKind::Bool) return fail(world, source, b, "SetActive expects bool");
        b.target.setActive(b.argument.asBool());
        return true;
    }
    const ClassInfo* info = world.registry().find(b.component);
    if (!info) return fail(world, source, b, fmt::format("no component class {}", b.component));
    Behaviour* component = componentNamed(world, b.target, *info);
    if (!component)
        return fail(world, source, b,
                    fmt::format("{} has no {} component", world.pathOf(b.target), b.component));
    if (!info->findOperation(b.operation))
        return fail(world, source, b, fmt::format("{} has no operation {}", b.component, b.operation));
    // Unlike the SetActive branch, the argument's kind is not checked before this call, whose
    // result becomes the binding's.
    return world.call(*component, b.operation, b.argument);
}

void invokeBindings(World& world, const std::vector<Binding>& bindings, Entity source) {
    // By index, re-reading the size: a call may append to the very list being invoked.
    for (std::size_t i = 0; i < bindings.size(); ++i)
        invokeBinding(world, bindings[i], source);
}

} // namespace engine
