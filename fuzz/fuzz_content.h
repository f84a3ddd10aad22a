// What every fuzz target reads its inputs against: the shipped content, with every component class of the
// game registered. The content comes from FUZZ_CONTENT_DIR, or the repository's content/ without it.
#pragma once

#include "engine/reflect/registry.h"
#include "engine/scene/content.h"

namespace fuzz {

struct FuzzContent {
    engine::ClassRegistry registry;
    engine::Content content;
    // Aborts if the content does not load: inputs read against broken content would find nothing.
    FuzzContent();
};

} // namespace fuzz
