/*
 * Keeps the value in range and tells listeners when setValue() changes it.
 */
#include "engine/ui/slider.h"

#include <algorithm>

namespace engine {

void Slider::setValue(float v) {
    // Sorted because std::clamp needs low <= high, while a slider may run backwards.
    const float low = std::min(minValue, maxValue);
    const float high = std::max(minValue, maxValue);
    const float clamped = std::clamp(v, low, high);
    if (clamped == value) return;
    value = clamped;
    for (std::size_t i = 0; i < m_listeners.size(); ++i)
        m_listeners[i](value);
}

float Slider::normalizedValue() const {
    const float span = maxValue - minValue;
    // With a range from 10 to 0, the value 2.5 gives 0.75.
    return span == 0.f ? 0.f : clamp01((value - minValue) / span);
}

// Clamps the starting value without calling listeners.
void Slider::onCreate() {
    const float low = std::min(minValue, maxValue);
    value = std::clamp(value, low, std::max(minValue, maxValue));
}

} // namespace engine
