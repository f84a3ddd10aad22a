/*
 * Turns one drag, or the keys when there is none, into a two-axis value written to the shared
 * Input. Each frame tick follows or starts a drag, measures its deflection from where it began and
 * publishes the result; drawing reads the same origin and value. A drag belongs either to one
 * touch id or to the pointer, and disabling the component drops it.
 */
#include "kits/touch/touch_axes.h"

#include "engine/core/world.h"
#include "engine/ui/gui_system.h"

#include <algorithm>

namespace kits {

using engine::Key;
using engine::TouchPhase;
using engine::Vec2;

namespace {

bool ended(TouchPhase phase) {
    return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}

// Opposite directions held together cancel to 0; both keys of one direction still count once.
float keyPair(const engine::Input& in, Key minus, Key minusAlt, Key plus, Key plusAlt) {
    const float low = in.key(minus) || in.key(minusAlt) ? 1.f : 0.f;
    const float high = in.key(plus) || in.key(plusAlt) ? 1.f : 0.f;
    return high - low;
}

} // namespace

float TouchAxes::axis(std::string_view name) const {
    if (name == horizontalAxis) return m_value.x;
    if (name == verticalAxis) return m_value.y;
    return 0.f;
}

void TouchAxes::onDisable() {
    m_touchId = -1;
    m_pointerDrag = false;
    m_value = Vec2(0.f);
    // Must follow the reset: an axis that was deflected gets a final 0 instead of keeping its last
    // value.
    publish();
}

void TouchAxes::onFrameTick() {
    Vec2 at{0.f};
    if (followDrag(at))
        m_value = deflection(at);
    else
        m_value = useKeys ? keys() : Vec2(0.f);
    publish();
}

bool TouchAxes::inZone(const Vec2& pixel) const {
    const engine::Screen& screen = services().screen;
    const Vec2 size{static_cast<float>(screen.width), static_cast<float>(screen.height)};
    const Vec2 low = zoneMin * size;
    const Vec2 high = zoneMax * size;
    return pixel.x >= low.x && pixel.x <= high.x && pixel.y >= low.y && pixel.y <= high.y;
}

bool TouchAxes::followDrag(Vec2& at) {
    const engine::Input& in = services().input;
    if (m_touchId >= 0) {
        const auto& touches = in.touches();
        const auto it = std::find_if(touches.begin(), touches.end(),
                                     [&](const engine::Touch& t) { return t.id == m_touchId; });
        // A touch missing from the list counts as ended too. This frame then uses the keys or 0,
        // and a new drag can start on the next tick.
        if (it == touches.end() || ended(it->phase)) {
            m_touchId = -1;
            return false;
        }
        at = it->position;
        return true;
    }
    if (m_pointerDrag) {
        m_pointerDrag = in.pointerHeld();
        at = in.pointerPosition();
        return m_pointerDrag;
    }
    for (const engine::Touch& t : in.touches())
        if (t.phase == TouchPhase::Began && inZone(t.position)) {
            m_touchId = t.id;
            // The stick centres where the finger lands, so the first frame of a drag deflects by
            // 0.
            m_origin = at = t.position;
            return true;
        }
    // A touch screen also reports its first touch as the pointer: only a pointer without touches drags.
    if (in.touchCount() == 0 && in.pointerDown() && inZone(in.pointerPosition())) {
        m_pointerDrag = true;
        m_origin = at = in.pointerPosition();
        return true;
    }
    return false;
}

Vec2 TouchAxes::deflection(const Vec2& at) const {
    // On a screen 1080 high, 0.12 gives 129.6 pixels, so a drag of 64.8 to the right reads 0.5.
    // The floor of one pixel prevents division by zero.
    const float radius = std::max(stickRadius * static_cast<float>(services().screen.height), 1.f);
    Vec2 v = (at - m_origin) / radius;
    const float length = glm::length(v);
    if (length > 1.f) v /= length;
    // Values past the dead zone are not rescaled: with 0.1, the output steps from 0 straight to
    // 0.1.
    return length < deadZone ? Vec2(0.f) : v;
}

Vec2 TouchAxes::keys() const {
    const engine::Input& in = services().input;
    return {keyPair(in, Key::A, Key::Left, Key::D, Key::Right),
            keyPair(in, Key::S, Key::Down, Key::W, Key::Up)};
}

void TouchAxes::publish() {
    engine::Input& in = services().input;
    // After a release the published value is still the old one, so a single 0 goes out before the
    // axis falls silent.
    if (m_value.x != 0.f || m_published.x != 0.f) in.setAxis(horizontalAxis, m_value.x);
    if (m_value.y != 0.f || m_published.y != 0.f) in.setAxis(verticalAxis, m_value.y);
    m_published = m_value;
}

void TouchAxes::onGui() {
    if (!dragging()) return;
    engine::GuiDrawing& gui = *services().gui;
    const float screenHeight = static_cast<float>(services().screen.height);
    const float radius = stickRadius * screenHeight;
    // Touches come with the origin bottom-left; the GUI draws from the top-left.
    const engine::Vec2 base{m_origin.x, screenHeight - m_origin.y};
    const engine::Vec2 knob{base.x + m_value.x * radius, base.y - m_value.y * radius};
    gui.drawTexture({base.x - radius, base.y - radius, radius * 2.f, radius * 2.f}, {},
                    {1.f, 1.f, 1.f, 0.18f});
    const float k = radius * 0.45f;
    gui.drawTexture({knob.x - k, knob.y - k, k * 2.f, k * 2.f}, {}, {1.f, 1.f, 1.f, 0.55f});
}

} // namespace kits
