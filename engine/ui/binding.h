// A call wired up in scene data: "on this event, call that operation of that component of that entity
// with this argument". Buttons, pointer handlers and sliders hold lists of them.
#pragma once

#include "engine/core/entity.h"
#include "engine/reflect/arg.h"
#include "engine/reflect/describe.h"

#include <string>
#include <vector>

namespace engine {

class World;

struct Binding {
    Entity target;
    std::string
        component; // class name; empty means the entity itself, whose one operation is SetActive(bool)
    std::string operation;
    Arg argument;

    static void describe(Describe<Binding>& d) {
        d.field("target", &Binding::target)
            .field("component", &Binding::component)
            .field("operation", &Binding::operation)
            .field("argument", &Binding::argument);
    }
};

// Calls one binding; false, with a log line naming `source` (the entity whose event it is), when the
// target, its component or the operation is missing or the argument does not fit.
bool invokeBinding(World& world, const Binding& binding, Entity source);
// Calls each in order; a failing one does not stop the rest.
void invokeBindings(World& world, const std::vector<Binding>& bindings, Entity source);

} // namespace engine
