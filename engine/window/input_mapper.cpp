/*
 * Gathers SDL events as they arrive and turns them into one consistent picture of the controls
 * each frame. handle() only stores: buttons go into latches, fingers and the left mouse button
 * into touch slots, sticks and mouse motion into running values. apply() then reads that store,
 * writes it to the engine's Input, and finally moves latches and touch slots on to the next frame.
 * Events of a frame therefore have to be handled before its apply(), and setScreen() before
 * either, since positions become pixels on arrival.
 */
#include "engine/window/input_mapper.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

namespace {

// Ten window points of mouse travel in a frame make an axis value of 1.
constexpr float kMouseAxisPerPoint = 0.1f;
// Added on each apply() at full deflection, whatever the frame time: the same as five points of
// mouse travel.
constexpr float kStickLookPerFrame = 0.5f;
constexpr float kStickDeadZone = 0.2f;
constexpr float kTiltKeyDegrees = 30.f;
constexpr float kTiltRestDegrees = 45.f; // from upright: how a phone is usually held
// A tilt key's 30 degrees are thus reached in a quarter of a second.
constexpr float kTiltDegreesPerSecond = 120.f;

// Escape and the Android back key each press both keys: desktop code asks for Escape, phone code for Back.
constexpr std::pair<SDL_Scancode, Key> kKeys[] = {
    {SDL_SCANCODE_ESCAPE, Key::Escape},  {SDL_SCANCODE_ESCAPE, Key::Back},
    {SDL_SCANCODE_AC_BACK, Key::Back},   {SDL_SCANCODE_AC_BACK, Key::Escape},
    {SDL_SCANCODE_SPACE, Key::Space},    {SDL_SCANCODE_RETURN, Key::Enter},
    {SDL_SCANCODE_KP_ENTER, Key::Enter}, {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_LSHIFT, Key::Shift},   {SDL_SCANCODE_RSHIFT, Key::Shift},
    {SDL_SCANCODE_LCTRL, Key::Control},  {SDL_SCANCODE_RCTRL, Key::Control},
    {SDL_SCANCODE_UP, Key::Up},          {SDL_SCANCODE_DOWN, Key::Down},
    {SDL_SCANCODE_LEFT, Key::Left},      {SDL_SCANCODE_RIGHT, Key::Right},
};

// Works by offset, so it needs the letters, and the digits 1 to 9, to run without gaps in Key as
// they do in SDL.
Key letterOrDigit(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (code - SDL_SCANCODE_1));
    // SDL numbers 0 after 9, so it falls outside the range above.
    if (code == SDL_SCANCODE_0) return Key::Num0;
    return Key::Unknown;
}

// Rescales what lies beyond the dead zone to start from 0, so there is no jump at its edge: raw
// 16384 is about 0.5 and gives (0.5 - 0.2) / 0.8 = 0.375. The clamp is for -32768, which would
// otherwise fall just below -1.
float stick(Sint16 raw) {
    const float v = std::clamp(static_cast<float>(raw) / 32767.f, -1.f, 1.f);
    const float magnitude = std::abs(v);
    return magnitude < kStickDeadZone
               ? 0.f
               : std::copysign((magnitude - kStickDeadZone) / (1.f - kStickDeadZone), v);
}

// Opposite keys held together cancel out to 0.
float keyAxis(bool negative, bool positive) {
    return (positive ? 1.f : 0.f) - (negative ? 1.f : 0.f);
}

} // namespace

Vec3 landscapeAcceleration(const float v[3], bool flipped) {
    // SDL reads the push away from the earth on portrait axes; the engine wants gravity on screen axes.
    // With the device's right side up, the screen's right is the device's bottom and its top the device's
    // right.
    const float sign = flipped ? -1.f : 1.f;
    // Turning the phone half round in its own plane reverses x and y but not z. Right side up at
    // rest, v is about (9.8, 0, 0), which gives (0, -1, 0).
    return Vec3{sign * v[1], -sign * v[0], -v[2]} / SDL_STANDARD_GRAVITY;
}

void InputMapper::setScreen(int width, int height, float pixelsPerPoint) {
    m_width = width;
    m_height = height;
    // A scale of zero or less would collapse or mirror the mouse position, so it counts as 1.
    m_pixelsPerPoint = pixelsPerPoint > 0.f ? pixelsPerPoint : 1.f;
}

// SDL gives fingers as 0..1 fractions from the top left. On a 1280x720 screen (0.25, 0.25) becomes
// (320, 540).
Vec2 InputMapper::fingerPixels(float x, float y) const {
    return {x * static_cast<float>(m_width), (1.f - y) * static_cast<float>(m_height)};
}

Vec2 InputMapper::mousePixels(int x, int y) const {
    // Pixel centres, with the origin moved to the bottom-left.
    return {(static_cast<float>(x) + 0.5f) * m_pixelsPerPoint,
            static_cast<float>(m_height) - (static_cast<float>(y) + 0.5f) * m_pixelsPerPoint};
}

// There is one mouse finger at most, so its id is not compared. Ended fingers are passed over: SDL
// may reuse an id before the old touch has been reported, and the new events must not reach the
// old slot.
InputMapper::Finger* InputMapper::finger(SDL_FingerID id, bool mouse) {
    for (Finger& f : m_fingers)
        if (f.used && f.mouse == mouse && (mouse || f.sdlId == id) && !f.ended) return &f;
    return nullptr;
}

InputMapper::Finger* InputMapper::startFinger(SDL_FingerID id, bool mouse, const Vec2& at) {
    // The lowest free slot is the touch id, as phones number fingers from 0.
    for (std::size_t i = 0; i < m_fingers.size(); ++i) {
        Finger& f = m_fingers[i];
        // A lifted finger keeps its slot until its end has been written out, so a new one cannot
        // take over its touch id too early.
        if (f.used) continue;
        // Filled by position: after the touch come used, moved, ended, began and canceled, in the
        // order Finger declares them.
        f = {id, mouse, {static_cast<int>(i), at, TouchPhase::Began}, true, false, false, true, false};
        m_touchesChanged = true;
        return &f;
    }
    return nullptr; // more fingers than we track: the extra one is ignored
}

void InputMapper::handleKey(SDL_Scancode code, bool down) {
    auto set = [down](Latch& l) { down ? l.press() : l.release(); };
    if (const Key k = letterOrDigit(code); k != Key::Unknown) set(m_keys[static_cast<std::size_t>(k)]);
    for (const auto& [scancode, key] : kKeys)
        if (scancode == code) set(m_keys[static_cast<std::size_t>(key)]);
}

// The left button feeds two things: its latch, which apply() uses for the pointer, and a touch
// slot, so that a mouse drag also appears among the touches.
void InputMapper::handleMouseButton(const SDL_MouseButtonEvent& e, bool down) {
    if (e.which == SDL_TOUCH_MOUSEID) return; // a finger SDL copied as a mouse: already a touch
    m_mouse = mousePixels(e.x, e.y);
    if (e.button == SDL_BUTTON_RIGHT) down ? m_rightButton.press() : m_rightButton.release();
    if (e.button != SDL_BUTTON_LEFT) return;
    if (down) {
        m_leftButton.press();
        startFinger(0, true, m_mouse);
        return;
    }
    m_leftButton.release();
    // There may be no slot to end: all were taken at the press, or releaseAll() has already ended
    // it.
    if (Finger* f = finger(0, true)) {
        f->touch.position = m_mouse;
        f->ended = true;
        m_touchesChanged = true;
    }
}

void InputMapper::handleController(const SDL_Event& e) {
    if (e.type == SDL_CONTROLLERAXISMOTION) {
        // The axis number comes from the event, so it is checked before it indexes the array.
        // Triggers pass through stick() as well.
        if (e.caxis.axis < SDL_CONTROLLER_AXIS_MAX) m_controllerAxes[e.caxis.axis] = stick(e.caxis.value);
        return;
    }
    if (e.cbutton.button >= SDL_CONTROLLER_BUTTON_MAX) return;
    Latch& l = m_controllerButtons[e.cbutton.button];
    e.type == SDL_CONTROLLERBUTTONDOWN ? l.press() : l.release();
}

void InputMapper::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // An auto-repeat would press the latch again and bring back a key that releaseAll() had
        // dropped.
        if (!e.key.repeat) handleKey(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        m_mouse = mousePixels(e.motion.x, e.motion.y);
        // Several motions can arrive in a frame, so they add up until settleLatches() clears the
        // sum. SDL's y grows downwards, hence the minus.
        m_mouseDelta += Vec2(static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel));
        // Found only between press and release of the left button; a hovering mouse makes no
        // touch.
        if (Finger* f = finger(0, true)) {
            f->touch.position = m_mouse;
            f->moved = true;
            m_touchesChanged = true;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        handleMouseButton(e.button, e.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_FINGERDOWN:
        startFinger(e.tfinger.fingerId, false, fingerPixels(e.tfinger.x, e.tfinger.y));
        break;
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        // A finger without a slot, or one already ended, is ignored.
        if (Finger* f = finger(e.tfinger.fingerId, false)) {
            f->touch.position = fingerPixels(e.tfinger.x, e.tfinger.y);
            (e.type == SDL_FINGERUP ? f->ended : f->moved) = true;
            m_touchesChanged = true;
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        handleController(e);
        break;
    case SDL_SENSORUPDATE:
        if (e.sensor.which == m_accelerometer) {
            // The flip is applied as the reading arrives, so a change of orientation shows from
            // the next reading on.
            m_sensorAcceleration = landscapeAcceleration(e.sensor.data, m_flipped);
            m_haveSensorReading = true;
        }
        break;
    default:
        break;
    }
}

// Lists the used slots with their phases, then moves each slot on by one step. Returns whether
// anything changed since the last call; apply() passes the list on only then.
bool InputMapper::writeTouches(std::vector<Touch>& out) {
    out.clear();
    for (Finger& f : m_fingers) {
        if (!f.used) continue;
        // The order decides when several flags are set: Began has to be seen first, and Canceled
        // is asked before Ended because releaseAll() sets both.
        f.touch.phase = f.began      ? TouchPhase::Began
                        : f.canceled ? TouchPhase::Canceled
                        : f.ended    ? TouchPhase::Ended
                        : f.moved    ? TouchPhase::Moved
                                     : TouchPhase::Stationary;
        out.push_back(f.touch);
        // A finger lifted in the frame it landed shows Began now and Ended next frame.
        if (f.began)
            f.began = false;
        else if (f.ended)
            f.used = false;
        f.moved = false;
    }
    const bool changed = m_touchesChanged;
    m_touchesChanged = false;
    // Such a finger began and ended before this call. Raising the flag again makes the next call
    // return true even if no event arrives.
    for (const Finger& f : m_fingers)
        if (f.used && f.ended) m_touchesChanged = true; // its Ended is still to be reported
    return changed;
}

// Plays the part of the sensor: the keys choose a target pose, the angles move towards it at a
// limited speed, and the pose becomes a gravity vector of length 1. At rest, 45 degrees and no
// roll give about (0, -0.71, -0.71); holding L ends at a roll of 30 degrees, where x is 0.5.
Vec3 InputMapper::tiltFromKeys(float seconds) {
    auto held = [this](Key k) { return m_keys[static_cast<std::size_t>(k)].held; };
    const Vec2 target{kTiltRestDegrees + kTiltKeyDegrees * keyAxis(held(Key::K), held(Key::I)),
                      kTiltKeyDegrees * keyAxis(held(Key::J), held(Key::L))};
    const float step = kTiltDegreesPerSecond * seconds;
    m_tiltAngles = {moveTowards(m_tiltAngles.x, target.x, step), moveTowards(m_tiltAngles.y, target.y, step)};
    const float pitch = glm::radians(m_tiltAngles.x), roll = glm::radians(m_tiltAngles.y);
    return {std::sin(roll), -std::cos(roll) * std::cos(pitch), -std::cos(roll) * std::sin(pitch)};
}

// Has to run after everything in apply() has read the latches, or a tap shorter than a frame would
// be lost.
void InputMapper::settleLatches() {
    for (Latch& l : m_keys)
        l.settle();
    for (Latch& l : m_controllerButtons)
        l.settle();
    m_leftButton.settle();
    m_rightButton.settle();
    m_mouseDelta = Vec2(0.f);
}

void InputMapper::apply(Input& input, float seconds) {
    auto pad = [this](SDL_GameControllerButton b) {
        return m_controllerButtons[static_cast<std::size_t>(b)].held;
    };
    auto axis = [this](SDL_GameControllerAxis a) { return m_controllerAxes[static_cast<std::size_t>(a)]; };
    const bool padBack = pad(SDL_CONTROLLER_BUTTON_B);
    const bool padStart = pad(SDL_CONTROLLER_BUTTON_START);
    // Starts at 1, so the key with value 0 is never reported.
    for (std::size_t k = 1; k < m_keys.size(); ++k) {
        const auto key = static_cast<Key>(k);
        const bool fromPad =
            (padBack && (key == Key::Back || key == Key::Escape)) || (padStart && key == Key::Escape);
        input.setKey(key, m_keys[k].held || fromPad);
    }
    auto held = [this](Key k) { return m_keys[static_cast<std::size_t>(k)].held; };

    // The first finger on the glass is the pointer; without fingers, the mouse.
    const Finger* primary = nullptr;
    for (const Finger& f : m_fingers)
        if (f.used && !f.mouse && (!primary || f.touch.id < primary->touch.id)) primary = &f;
    // A finger that landed and lifted within this frame still counts as held, as a latch does for
    // buttons.
    const bool fingerHeld = primary && (!primary->ended || primary->began);
    const bool pointerHeld = primary ? fingerHeld : m_leftButton.held;
    input.setPointer(primary ? primary->touch.position : m_mouse, pointerHeld);

    // The value is already rescaled by stick(), so 0.5 means about 0.6 of the trigger's full
    // travel.
    const bool trigger = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 0.5f;
    input.setButton("Fire1", pointerHeld || held(Key::Control) || trigger || pad(SDL_CONTROLLER_BUTTON_X));
    input.setButton("Fire2", m_rightButton.held || pad(SDL_CONTROLLER_BUTTON_Y));
    input.setButton("Jump", held(Key::Space) || pad(SDL_CONTROLLER_BUTTON_A));

    const float dpadX = keyAxis(pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT), pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
    const float dpadY = keyAxis(pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN), pad(SDL_CONTROLLER_BUTTON_DPAD_UP));
    // Keys, D-pad and stick are added and then clamped: D with the stick at 0.5 gives 1, not 1.5.
    const float keysX = keyAxis(held(Key::A) || held(Key::Left), held(Key::D) || held(Key::Right));
    const float keysY = keyAxis(held(Key::S) || held(Key::Down), held(Key::W) || held(Key::Up));
    // SDL's stick y grows downwards; the engine's axes grow up.
    input.setAxis("Horizontal", std::clamp(keysX + dpadX + axis(SDL_CONTROLLER_AXIS_LEFTX), -1.f, 1.f));
    input.setAxis("Vertical", std::clamp(keysY + dpadY - axis(SDL_CONTROLLER_AXIS_LEFTY), -1.f, 1.f));
    input.setAxis("Mouse X", m_mouseDelta.x * kMouseAxisPerPoint +
                                 axis(SDL_CONTROLLER_AXIS_RIGHTX) * kStickLookPerFrame);
    input.setAxis("Mouse Y", m_mouseDelta.y * kMouseAxisPerPoint -
                                 axis(SDL_CONTROLLER_AXIS_RIGHTY) * kStickLookPerFrame);

    // The keys serve until the first sensor reading has come, not merely until a sensor is set.
    // Calibration and sensitivity leave z alone.
    const Vec3 raw = m_haveSensorReading ? m_sensorAcceleration : tiltFromKeys(seconds);
    input.setAcceleration({(raw.x - m_tilt.calibration.x) * m_tilt.sensitivity,
                           (raw.y - m_tilt.calibration.y) * m_tilt.sensitivity, raw.z});

    // Comes after the pointer has been worked out, because writeTouches() clears the began flags
    // and frees the slots the pointer was read from.
    if (writeTouches(m_touchScratch)) input.setTouches(m_touchScratch);
    settleLatches();
}

// Latches are emptied at once, without waiting for a report. Touches keep their slots, so that the
// next writeTouches() can still tell of their end.
void InputMapper::releaseAll() {
    for (Latch& l : m_keys)
        l = {};
    for (Latch& l : m_controllerButtons)
        l = {};
    m_controllerAxes.fill(0.f);
    m_leftButton = {};
    m_rightButton = {};
    for (Finger& f : m_fingers)
        if (f.used) {
            f.ended = f.canceled = true;
            m_touchesChanged = true;
        }
}

} // namespace engine
