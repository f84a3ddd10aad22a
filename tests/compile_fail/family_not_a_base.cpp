// Must not compile: a class whose Family is not one of its bases would be returned by a lookup of that
// Family and read as the wrong type. tests/CMakeLists.txt expects the build of this file to fail so.
#include "engine/reflect/registry.h"

namespace {
struct Shape : engine::Behaviour {
    using Family = Shape;
};
struct Stranger : engine::Behaviour {
    using Family = Shape; // Stranger is no Shape
};
} // namespace

void registerStranger(engine::ClassRegistry& registry) {
    registry.add<Shape>("Shape");
    registry.add<Stranger>("Stranger");
}
