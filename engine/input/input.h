// What the player does this frame: pointer and touches, named buttons ("Fire1"), keys (with the Android
// back key), the accelerometer and named axes. Backends, tests and the automation runner set it;
// game code only reads it. Edges (down/up this frame) come from comparing with the previous frame.
#pragma once

#include "engine/math/math.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Key : std::uint8_t {
    Unknown,
    Back,
    Escape,
    Space,
    Enter,
    Tab,
    Shift,
    Control,
    Up,
    Down,
    Left,
    Right,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Count
};
Key keyFromName(std::string_view name);
std::string_view keyName(Key key);

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int id = 0;
    Vec2 position; // screen pixels, origin bottom-left
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // Called by the world at the start of every frame: what was set becomes "this frame".
    void beginFrame();

    // Writers (backends, tests, automation).
    void setPointer(const Vec2& position, bool down);
    void setKey(Key key, bool held);
    void setButton(std::string_view name, bool held);
    void setAxis(std::string_view name, float value);
    void setAcceleration(const Vec3& g) { m_acceleration = g; }
    // Copied into the buffer kept between frames, so a backend setting touches every frame allocates nothing.
    void setTouches(const std::vector<Touch>& touches) { m_pendingTouches = touches; }
    void releaseAll();
    // The key reads as up (and gives no down edge) until it is let go: a press that acted once, for example
    // by changing the scene or closing a dialog, does not act again on the next frame.
    void consume(Key key);
    // Every key, button, the pointer and every touch held now are consumed the same way.
    void consumeHeld();
    // While captured (a full-screen overlay such as an ad covers the game), readers see nothing held;
    // what is held when the capture ends stays consumed until let go. The overlay reads raw*.
    void setCaptured(bool captured);
    bool captured() const { return m_captured; }
    bool rawPointerDown() const { return m_rawPointerHeld && !m_rawPointerWasHeld; }

    // Readers.
    Vec2 pointerPosition() const { return m_pointer; }
    bool pointerHeld() const { return m_pointerHeld; }
    bool pointerDown() const { return m_pointerHeld && !m_pointerWasHeld; }
    bool pointerUp() const { return !m_pointerHeld && m_pointerWasHeld; }
    bool key(Key key) const { return m_keys[index(key)]; }
    bool keyDown(Key key) const { return m_keys[index(key)] && !m_prevKeys[index(key)]; }
    bool keyUp(Key key) const { return !m_keys[index(key)] && m_prevKeys[index(key)]; }
    bool button(std::string_view name) const;
    bool buttonDown(std::string_view name) const;
    bool buttonUp(std::string_view name) const;
    float axis(std::string_view name) const;
    Vec3 acceleration() const { return m_acceleration; }
    const std::vector<Touch>& touches() const { return m_touches; }
    int touchCount() const { return static_cast<int>(m_touches.size()); }

private:
    static std::size_t index(Key key) { return static_cast<std::size_t>(key); }
    struct ButtonState {
        bool pending = false;
        bool held = false;
        bool wasHeld = false;
        bool consumed = false;
    };

    void applyConsumed();

    Vec2 m_pointer;
    bool m_captured = false;
    bool m_rawPointerHeld = false;
    bool m_rawPointerWasHeld = false;
    bool m_pointerConsumed = false;
    std::array<bool, static_cast<std::size_t>(Key::Count)> m_consumedKeys{};
    std::vector<int> m_consumedTouches;
    bool m_pendingPointerHeld = false;
    bool m_pointerHeld = false;
    bool m_pointerWasHeld = false;
    std::array<bool, static_cast<std::size_t>(Key::Count)> m_pendingKeys{};
    std::array<bool, static_cast<std::size_t>(Key::Count)> m_keys{};
    std::array<bool, static_cast<std::size_t>(Key::Count)> m_prevKeys{};
    std::map<std::string, ButtonState, std::less<>> m_buttons;
    std::map<std::string, float, std::less<>> m_axes;
    Vec3 m_acceleration{0.f, -1.f, 0.f};
    std::vector<Touch> m_pendingTouches;
    std::vector<Touch> m_touches;
};

} // namespace engine
