// The touching shape pairs the contact tracker keeps from step to step, and the table that finds a
// pair by its two shapes.
#pragma once

#include "engine/core/handle.h"
#include "engine/math/math.h"
#include "engine/physics/physics_handles.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::detail {

struct ContactPair {
    std::uint64_t seqA = 0, seqB = 0; // seqA < seqB: the order events go out in
    ShapeHandle a, b;
    Vec3 point{0.f};
    Vec3 normal{0.f}; // from b towards a
    bool trigger = false;
    std::uint32_t seen = 0; // the step that last found it touching
    bool before(const ContactPair& o) const { return seqA != o.seqA ? seqA < o.seqA : seqB < o.seqB; }
};

// Where each pair sits in the pair list, looked up by its two shapes: open addressing over positions,
// so matching a step's contacts with the last step's costs the same per contact at any count.
class PairIndex {
public:
    std::uint32_t find(const std::vector<ContactPair>& pairs, ShapeHandle a, ShapeHandle b) const {
        if (m_slots.empty()) return kNoIndex;
        for (std::size_t i = home(a, b);; i = (i + 1) & (m_slots.size() - 1)) {
            if (m_slots[i] == 0) return kNoIndex;
            const ContactPair& p = pairs[m_slots[i] - 1];
            if (p.a == a && p.b == b) return m_slots[i] - 1;
        }
    }
    // Adds the last pair; the table is kept at most half full.
    void addLast(const std::vector<ContactPair>& pairs) {
        if (2 * pairs.size() > m_slots.size())
            rebuild(pairs);
        else
            place(pairs.back(), static_cast<std::uint32_t>(pairs.size()));
    }
    // Room for a table of `pairs`, used only as the pairs come (a rebuild clears what is in use).
    void reserve(std::size_t pairs) { m_slots.reserve(tableSize(pairs)); }
    // Keeps its capacity, so a count seen before costs no allocation.
    void rebuild(const std::vector<ContactPair>& pairs) {
        const std::size_t need = tableSize(pairs.size());
        if (m_slots.size() < need) m_slots.resize(need);
        std::fill(m_slots.begin(), m_slots.end(), 0u);
        for (std::size_t i = 0; i < pairs.size(); ++i)
            place(pairs[i], static_cast<std::uint32_t>(i + 1));
    }

private:
    static std::size_t tableSize(std::size_t pairs) {
        return std::bit_ceil(std::max<std::size_t>(64, 2 * pairs));
    }
    std::size_t home(ShapeHandle a, ShapeHandle b) const {
        const std::uint64_t key = (std::uint64_t{a.index} << 32) | b.index;
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (m_slots.size() - 1);
    }
    void place(const ContactPair& p, std::uint32_t slot) {
        std::size_t i = home(p.a, p.b);
        while (m_slots[i] != 0)
            i = (i + 1) & (m_slots.size() - 1);
        m_slots[i] = slot;
    }
    std::vector<std::uint32_t> m_slots; // position in pairs + 1; 0 is free
};

} // namespace engine::detail
