// libFuzzer target: any bytes as a scene file, read against the shipped content with every component class
// registered. The reader must answer with data errors, never crash, hang or exhaust memory.
#include "fuzz_content.h"

#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

struct Setup : fuzz::FuzzContent {
    std::unique_ptr<engine::World> world;
    Setup() {
        world = std::make_unique<engine::World>(registry);
        world->scenes().setContent(&content);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    std::vector<engine::DataError> errors;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto json = engine::parseJsonText(text, "fuzz.json", errors);
    if (json) {
        engine::SceneReader reader(*setup.world, &setup.content);
        engine::StagedTree staged = reader.readScene(*json, "fuzz.json", errors);
        setup.world->discardStaged(staged.roots);
    }
    // Every message must be printable whatever the input held.
    for (const engine::DataError& e : errors)
        if (e.text().empty()) std::abort();
    return 0;
}
