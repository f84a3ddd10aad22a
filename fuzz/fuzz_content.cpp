/*
 * Fills the registry, loads the content, and prints every data error to stderr before aborting, so
 * one failed run shows them all.
 */
#include "fuzz_content.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace game {
void registerAllComponents(engine::ClassRegistry& registry); // app/registry.cpp
}

namespace fuzz {

FuzzContent::FuzzContent() {
    game::registerAllComponents(registry);
    const char* dir = std::getenv("FUZZ_CONTENT_DIR");
    std::vector<engine::DataError> errors;
    // An empty FUZZ_CONTENT_DIR is still non-null, so it is used as the path.
    content = engine::Content::load(dir ? dir : GAME_SOURCE_DIR "/content", errors);
    if (errors.empty()) return;
    for (const engine::DataError& e : errors)
        std::fprintf(stderr, "%s\n", e.text().c_str());
    std::abort();
}

} // namespace fuzz
