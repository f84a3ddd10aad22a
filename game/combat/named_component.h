// A component of another part of the game found by its registered class name, its fields read and its
// operations called through the reflection table: the damage model needs neither that class's header
// nor its library, and an entity without one simply has none.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/arg.h"

#include <string_view>

namespace game::combat {

// The first component of the class registered as `className` on `entity`, as a handle (unset if none).
engine::ComponentId findNamed(engine::Entity entity, std::string_view className);
// A bool field by name; false when the component or field is gone.
bool readBool(engine::World& world, engine::ComponentId component, std::string_view field);
// Calls an operation by name; false when the component is gone or has no such operation.
bool callNamed(engine::World& world, engine::ComponentId component, std::string_view operation,
               const engine::Arg& arg);

} // namespace game::combat
