// Where text sits in its rectangle, shared by the Text widget, legacy GuiText and GUI draw commands.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace engine {

enum class TextAlignment : std::uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
inline std::span<const std::string_view> enumNames(TextAlignment) {
    static constexpr std::array<std::string_view, 9> kNames = {"upperLeft",  "upperCenter",  "upperRight",
                                                               "middleLeft", "middleCenter", "middleRight",
                                                               "lowerLeft",  "lowerCenter",  "lowerRight"};
    return kNames;
}

} // namespace engine
