// The one seeded random generator of a world (xoshiro128**), so a run repeats bit for bit on every
// platform: the standard library's distributions are not the same everywhere.
#pragma once

#include "engine/math/math.h"

#include <array>
#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { reseed(seed); }
    void reseed(std::uint64_t seed);

    std::uint32_t next();
    // Integer in [min, maxExclusive); min when the range is empty.
    int range(int min, int maxExclusive);
    // Float in [min, max], both included.
    float range(float min, float max);
    float value() { return range(0.f, 1.f); }
    Vec3 insideUnitSphere();
    Vec2 insideUnitCircle();
    Vec3 onUnitSphere();

    std::array<std::uint32_t, 4> state() const { return m_state; }

private:
    std::array<std::uint32_t, 4> m_state{};
};

} // namespace engine
