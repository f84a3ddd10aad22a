// Reading an array that a component indexes by data (a button's argument, the game-state record, a
// saved number, a scene field): an index outside the array gives null and one log line naming the
// entity, component, field, index and size, so the step that wanted the element does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace engine {

class Behaviour;

// `source` says where the index came from when that is not the field itself ("GameManager.CurrentLevel").
void reportIndexOutside(const Behaviour& owner, std::string_view field, std::int64_t index, std::size_t size,
                        std::string_view source = {});

// Null (and the log line) when `index` is outside `array`. A step that runs every tick checks its index
// where the index is set, not on every read, so a bad value is reported once.
template <class Array>
auto checkedAt(const Behaviour& owner, std::string_view field, Array& array, std::int64_t index,
               std::string_view source = {}) -> decltype(std::data(array)) {
    const auto size = static_cast<std::size_t>(std::size(array));
    if (index >= 0 && static_cast<std::uint64_t>(index) < size) return std::data(array) + index;
    reportIndexOutside(owner, field, index, size, source);
    return nullptr;
}

} // namespace engine
