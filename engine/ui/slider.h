// A value between minValue and maxValue, set by dragging along its UiRect (volume, sensitivity).
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"

#include <functional>
#include <vector>

namespace engine {

class Slider : public Behaviour {
public:
    float minValue = 0.f;
    float maxValue = 1.f;
    float value = 0.f;
    bool interactable = true;

    // Clamps into the range; listeners hear only real changes.
    void setValue(float v);
    float normalizedValue() const;
    void setNormalizedValue(float t) { setValue(lerp(minValue, maxValue, t)); }
    void addListener(std::function<void(float)> listener) { m_listeners.push_back(std::move(listener)); }

    void SetValue(float v) { setValue(v); }
    void onCreate();

    static void describe(Describe<Slider>& d) {
        d.field("minValue", &Slider::minValue)
            .field("maxValue", &Slider::maxValue)
            .field("value", &Slider::value)
            .field("interactable", &Slider::interactable);
        d.op("SetValue", &Slider::SetValue);
    }

private:
    std::vector<std::function<void(float)>> m_listeners;
};

} // namespace engine
