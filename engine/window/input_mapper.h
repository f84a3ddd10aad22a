// SDL events into the engine's Input once a frame: touches and the pointer, "Fire1", the back key,
// named axes, and the accelerometer on the landscape screen's axes (I/J/K/L without a sensor). A press
// and release inside one frame still shows as held for that frame.
#pragma once

#include "engine/input/input.h"

#include <SDL.h>

#include <array>
#include <vector>

namespace engine {

// The player's tilt settings: the rest pose's x and y (g) are taken off, then scaled.
struct TiltSettings {
    Vec2 calibration{0.f};
    float sensitivity = 1.f;
};

// An SDL accelerometer reading (m/s^2, device axes, portrait) as the engine's acceleration in g for a
// phone held in landscape: x to the screen's right, y to its top, z out of it; at rest upright it is
// (0, -1, 0), flat face up (0, 0, -1). `flipped`: the device's left side is up rather than its right.
Vec3 landscapeAcceleration(const float sdlValues[3], bool flipped = false);

class InputMapper {
public:
    static constexpr int kMaxTouches = 10;

    // Drawable pixels, and drawable pixels per window point (high-DPI screens).
    void setScreen(int width, int height, float pixelsPerPoint = 1.f);
    void setTilt(const TiltSettings& tilt) { m_tilt = tilt; }
    // The instance id of the opened accelerometer; from then on its readings replace the keys.
    void setAccelerometer(SDL_SensorID id) { m_accelerometer = id; }
    void setLandscapeFlipped(bool flipped) { m_flipped = flipped; }

    void handle(const SDL_Event& event);
    // Writes this frame's state for World::frame() to pick up; `seconds` is the real frame time.
    void apply(Input& input, float seconds);
    // Lets go of everything held (the window lost focus): nothing sticks down on return.
    void releaseAll();

private:
    // A key or button: what the next frame reports, and the device's own state. A release before the
    // press was reported waits one frame.
    struct Latch {
        bool held = false;
        bool down = false;
        bool fresh = false; // pressed since the last report
        void press() { held = down = fresh = true; }
        void release() {
            down = false;
            if (!fresh) held = false;
        }
        void settle() {
            held = down;
            fresh = false;
        }
    };
    struct Finger {
        SDL_FingerID sdlId = 0;
        bool mouse = false;
        Touch touch;
        bool used = false;
        bool moved = false;
        bool ended = false;
        bool began = false;
        bool canceled = false;
    };

    Vec2 fingerPixels(float x, float y) const;
    Vec2 mousePixels(int x, int y) const;
    Finger* finger(SDL_FingerID id, bool mouse);
    Finger* startFinger(SDL_FingerID id, bool mouse, const Vec2& at);
    void handleKey(SDL_Scancode code, bool down);
    void handleMouseButton(const SDL_MouseButtonEvent& e, bool down);
    void handleController(const SDL_Event& event);
    bool writeTouches(std::vector<Touch>& out);
    Vec3 tiltFromKeys(float seconds);
    void settleLatches();

    int m_width = 1280;
    int m_height = 720;
    float m_pixelsPerPoint = 1.f;
    TiltSettings m_tilt;
    SDL_SensorID m_accelerometer = -1;
    bool m_haveSensorReading = false;
    bool m_flipped = false;
    Vec3 m_sensorAcceleration{0.f, -1.f, 0.f};
    Vec2 m_tiltAngles{45.f, 0.f}; // from upright, and roll; degrees

    std::array<Latch, static_cast<std::size_t>(Key::Count)> m_keys{};
    Latch m_leftButton, m_rightButton;
    Vec2 m_mouse{0.f};
    Vec2 m_mouseDelta{0.f};

    std::array<float, SDL_CONTROLLER_AXIS_MAX> m_controllerAxes{};
    std::array<Latch, SDL_CONTROLLER_BUTTON_MAX> m_controllerButtons{};

    std::array<Finger, kMaxTouches> m_fingers{};
    bool m_touchesChanged = false;
    std::vector<Touch> m_touchScratch;
};

} // namespace engine
