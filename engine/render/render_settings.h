// The scene's look around the models: fog, the sky (a gradient from the horizon up) and ambient light.
// One per scene; the renderer reads the first active one.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"

#include <array>
#include <span>
#include <string_view>

namespace engine {

enum class FogMode : std::uint8_t { Linear, Exponential, ExponentialSquared };
inline std::span<const std::string_view> enumNames(FogMode) {
    static constexpr std::array<std::string_view, 3> kNames = {"linear", "exponential", "exponentialSquared"};
    return kNames;
}

class RenderSettings : public Behaviour {
public:
    bool fog = false;
    FogMode fogMode = FogMode::ExponentialSquared;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.f};
    float fogDensity = 0.01f;     // exponential modes
    float fogStartDistance = 0.f; // linear
    float fogEndDistance = 300.f; // linear
    Color skyColor{0.3f, 0.5f, 0.9f, 1.f};
    Color skyHorizonColor{0.8f, 0.85f, 0.9f, 1.f};
    Color ambientLight{0.2f, 0.2f, 0.2f, 1.f};
    // The time of day as the sky shows it: a disc where the main light comes from (its apparent
    // diameter in degrees, 0 for none), stars (0..1, seen where the sky is dark) and how strongly the
    // lit windows and lamps that textured materials mark shine (0 by day .. 1 at night).
    float sunSize = 0.f;
    float stars = 0.f;
    float nightLights = 0.f;

    // How much of a surface at `distance` from the camera the fog covers: 0 clear .. 1 all fog.
    float fogAmount(float distance) const;
    void SetFog(bool on) { fog = on; }

    static void describe(Describe<RenderSettings>& d) {
        d.field("fog", &RenderSettings::fog)
            .field("fogMode", &RenderSettings::fogMode)
            .field("fogColor", &RenderSettings::fogColor)
            .field("fogDensity", &RenderSettings::fogDensity)
            .field("fogStartDistance", &RenderSettings::fogStartDistance)
            .field("fogEndDistance", &RenderSettings::fogEndDistance)
            .field("skyColor", &RenderSettings::skyColor)
            .field("skyHorizonColor", &RenderSettings::skyHorizonColor)
            .field("ambientLight", &RenderSettings::ambientLight)
            .field("sunSize", &RenderSettings::sunSize)
            .field("stars", &RenderSettings::stars)
            .field("nightLights", &RenderSettings::nightLights);
        d.op("SetFog", &RenderSettings::SetFog);
    }
};

RenderSettings* renderSettings(World& world);

} // namespace engine
