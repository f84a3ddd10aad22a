// A light for the renderer: directional lights shine along the entity's forward; point and spot lights
// reach `range` from its position, a spot within `spotAngle` degrees (full cone) around its forward.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"

#include <array>
#include <span>
#include <string_view>

namespace engine {

enum class LightType : std::uint8_t { Directional, Point, Spot };
inline std::span<const std::string_view> enumNames(LightType) {
    static constexpr std::array<std::string_view, 3> kNames = {"directional", "point", "spot"};
    return kNames;
}

class Light : public Behaviour {
public:
    LightType type = LightType::Point;
    Color color = Color::white();
    float intensity = 1.f;
    float range = 10.f;
    float spotAngle = 30.f;

    static void describe(Describe<Light>& d) {
        d.field("type", &Light::type)
            .field("color", &Light::color)
            .field("intensity", &Light::intensity)
            .field("range", &Light::range)
            .field("spotAngle", &Light::spotAngle);
    }
};

} // namespace engine
