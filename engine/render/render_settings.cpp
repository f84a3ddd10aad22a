/*
 * Turns a distance from the camera into a share of fog by the chosen curve, and finds the settings
 * object of a world.
 */
#include "engine/render/render_settings.h"

#include "engine/core/world.h"

#include <cmath>

namespace engine {

float RenderSettings::fogAmount(float distance) const {
    if (!fog) return 0.f;
    switch (fogMode) {
    case FogMode::Linear: {
        const float span = fogEndDistance - fogStartDistance;
        // An empty or reversed span would divide by zero or flip the ramp, so it becomes a step at
        // the end distance. From 0 to 300, a distance of 75 gives 0.25.
        return span <= 0.f ? (distance >= fogEndDistance ? 1.f : 0.f)
                           : clamp01((distance - fogStartDistance) / span);
    }
    case FogMode::Exponential:
        return clamp01(1.f - std::exp(-fogDensity * distance));
    case FogMode::ExponentialSquared: {
        const float d = fogDensity * distance;
        return clamp01(1.f - std::exp(-d * d));
    }
    }
    return 0.f;
}

RenderSettings* renderSettings(World& world) {
    return world.findFirst<RenderSettings>();
}

} // namespace engine
