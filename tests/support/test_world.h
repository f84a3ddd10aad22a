// A world with its own registry and a captured log, for tests that step time by whole frames.
#pragma once

#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/reflect/registry.h"

#include <memory>

namespace test {

struct TestWorld {
    engine::ClassRegistry registry;
    engine::CaptureLog log;
    std::unique_ptr<engine::World> world;

    // Register the classes first, then call make().
    engine::World& make() {
        world = std::make_unique<engine::World>(registry);
        world->services().log = &log;
        return *world;
    }
};

} // namespace test
