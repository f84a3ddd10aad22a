// The virtual joystick: a drag that starts in a screen zone (the left half by default), by touch or
// by the pointer, becomes the named move axes in -1..1; the keys stand in when nothing drags.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/math/math.h"
#include "engine/reflect/describe.h"

#include <string>
#include <string_view>

namespace kits {

class TouchAxes final : public engine::Behaviour {
public:
    std::string horizontalAxis = "Horizontal";
    std::string verticalAxis = "Vertical";
    engine::Vec2 zoneMin{0.f, 0.f};  // where a drag may start, as fractions of the screen
    engine::Vec2 zoneMax{0.5f, 1.f}; // (origin bottom-left)
    float stickRadius = 0.12f;       // full deflection, as a fraction of the screen height
    float deadZone = 0.1f;           // of the deflection, read as 0
    bool useKeys = true;             // A/D/Left/Right and W/S/Up/Down when nothing drags

    // This frame's value of one of the two axes, 0 for any other name.
    float axis(std::string_view name) const;
    engine::Vec2 value() const { return m_value; }
    bool dragging() const { return m_touchId >= 0 || m_pointerDrag; }
    engine::Vec2 dragOrigin() const { return m_origin; } // pixels, for drawing the stick

    void onDisable();
    void onFrameTick();
    void onGui(); // the stick under the finger while it drags

    static void describe(engine::Describe<TouchAxes>& d) {
        d.field("horizontalAxis", &TouchAxes::horizontalAxis)
            .field("verticalAxis", &TouchAxes::verticalAxis)
            .field("zoneMin", &TouchAxes::zoneMin)
            .field("zoneMax", &TouchAxes::zoneMax)
            .field("stickRadius", &TouchAxes::stickRadius)
            .field("deadZone", &TouchAxes::deadZone)
            .field("useKeys", &TouchAxes::useKeys);
    }

private:
    bool inZone(const engine::Vec2& pixel) const;
    // The drag's position this frame; false when it has ended.
    bool followDrag(engine::Vec2& at);
    engine::Vec2 deflection(const engine::Vec2& at) const;
    engine::Vec2 keys() const;
    void publish();

    int m_touchId = -1;
    bool m_pointerDrag = false;
    engine::Vec2 m_origin{0.f};
    engine::Vec2 m_value{0.f};
    engine::Vec2 m_published{0.f}; // last written to Input, so an idle stick leaves other writers alone
};

} // namespace kits
