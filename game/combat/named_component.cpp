/*
 * Finds a component by its registered class name and hands back an id, not a pointer. Each later
 * read or call resolves that id again, so a component removed in between gives false.
 */
#include "game/combat/named_component.h"

#include "engine/core/world.h"
#include "engine/reflect/class_info.h"

#include <nlohmann/json.hpp>

namespace game::combat {

engine::ComponentId findNamed(engine::Entity entity, std::string_view className) {
    const engine::World::EntityRecord* record = entity ? entity.world()->record(entity.id()) : nullptr;
    if (!record) return {};
    // The first match in the record's order wins; further components of that class are ignored.
    for (engine::Behaviour* c : record->components)
        if (entity.world()->classOf(*c).name == className) return c->id();
    return {};
}

bool readBool(engine::World& world, engine::ComponentId component, std::string_view field) {
    engine::Behaviour* c = world.resolve(component);
    if (!c) return false;
    const engine::FieldInfo* info = world.classOf(*c).findField(field);
    if (!info) return false;
    const engine::Json value = info->write(c);
    // A field of another type, such as a number 1, reads as false instead of being converted.
    return value.is_boolean() && value.get<bool>();
}

bool callNamed(engine::World& world, engine::ComponentId component, std::string_view operation,
               const engine::Arg& arg) {
    engine::Behaviour* c = world.resolve(component);
    return c && world.call(*c, operation, arg);
}

} // namespace game::combat
