// Handles onto the bodies and shapes the physics world owns: a slot plus a generation, so a handle of
// something removed reads as unset instead of reaching whatever reuses the slot.
#pragma once

#include "engine/core/handle.h"

#include <cstdint>

namespace engine {

struct BodyHandle {
    std::uint32_t index = kNoIndex;
    std::uint32_t generation = 0;
    explicit operator bool() const { return index != kNoIndex; }
    friend bool operator==(const BodyHandle&, const BodyHandle&) = default;
};

struct ShapeHandle {
    std::uint32_t index = kNoIndex;
    std::uint32_t generation = 0;
    explicit operator bool() const { return index != kNoIndex; }
    friend bool operator==(const ShapeHandle&, const ShapeHandle&) = default;
};

inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

} // namespace engine
