/*
 * Builds the single log line for a refused index, finding the world, entity path and class name
 * through the owning component.
 */
#include "engine/core/checked_index.h"

#include "engine/core/world.h"

#include <fmt/format.h>

namespace engine {

void reportIndexOutside(const Behaviour& owner, std::string_view field, std::int64_t index, std::size_t size,
                        std::string_view source) {
    World& world = owner.world();
    const std::string from = source.empty() ? std::string() : fmt::format(" (from {})", source);
    // Empty arrays get their own wording because size - 1 would wrap around at zero; a size of 3
    // reads "it holds 3 (0..2)".
    const std::string range =
        size == 0 ? std::string("it is empty") : fmt::format("it holds {} (0..{})", size, size - 1);
    world.log().write(fmt::format("{}: {}: {}: index {}{} is outside the array, {}; step skipped",
                                  world.pathOf(owner.entity()), world.classOf(owner).name, field, index, from,
                                  range));
}

} // namespace engine
