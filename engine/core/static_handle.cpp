#include "engine/core/static_handle.h"

#include "engine/core/world.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {
struct Enlisted {
    void* key;
    void (*reset)(void*);
};
// Made on first use, so before the first handle and gone after the last.
std::vector<Enlisted>& enlisted() {
    static std::vector<Enlisted> all;
    return all;
}
} // namespace

void resetStaticHandles() {
    for (const Enlisted& e : enlisted())
        e.reset(e.key);
}

namespace detail {

void keepUntilWorldGoes(World& world, void* key, void (*forget)(void*)) {
    world.keepUntilGone(key, forget);
}

void dropKeep(World& world, void* key) {
    world.dropKeep(key);
}

void enlist(void* key, void (*reset)(void*)) {
    enlisted().push_back({key, reset});
}

void delist(void* key) {
    std::erase_if(enlisted(), [key](const Enlisted& e) { return e.key == key; });
}

} // namespace detail
} // namespace engine
