// The stand-in shapes the renderer draws until real models exist; each fits a unit cube (plane and
// quad: a unit square, the plane lying flat facing up, the quad upright facing -z).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace engine {

enum class PrimitiveMesh : std::uint8_t { Box, Sphere, Capsule, Cylinder, Plane, Quad };
inline std::span<const std::string_view> enumNames(PrimitiveMesh) {
    static constexpr std::array<std::string_view, 6> kNames = {"box",      "sphere", "capsule",
                                                               "cylinder", "plane",  "quad"};
    return kNames;
}

} // namespace engine
