// Generational ids: a slot index plus a generation, so an id of something removed reads as unset
// instead of reaching whatever reuses the slot.
#pragma once

#include <atomic>
#include <cstdint>

namespace engine {

inline constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;

struct EntityId {
    std::uint32_t index = kNoIndex;
    std::uint32_t generation = 0;
    friend bool operator==(const EntityId&, const EntityId&) = default;
};

struct ComponentId {
    std::uint32_t type = kNoIndex; // TypeId of the concrete class
    std::uint32_t index = kNoIndex;
    std::uint32_t generation = 0;
    friend bool operator==(const ComponentId&, const ComponentId&) = default;
};

// Dense process-wide ids for component classes, so a world finds a class's pool by indexing.
namespace detail {
inline std::atomic<std::uint32_t> g_nextTypeId{0};
}
template <class T>
std::uint32_t typeId() {
    static const std::uint32_t id = detail::g_nextTypeId.fetch_add(1);
    return id;
}

} // namespace engine
