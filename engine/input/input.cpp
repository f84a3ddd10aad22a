/*
 * Turns input that arrives at any moment into one steady snapshot per frame. Setters for keys,
 * buttons, touches and the pointer's held state write pending copies; beginFrame() shifts current
 * to previous, takes pending as current and then hides what was consumed. Edges compare current
 * with previous, so they last until the next beginFrame(). Pointer position and axes skip this and
 * show at once.
 */
#include "engine/input/input.h"

#include <algorithm>

namespace engine {

namespace {
// Indexed by the enum's value, so the order must follow Key exactly.
constexpr std::array<std::string_view, static_cast<std::size_t>(Key::Count)> kKeyNames = {
    "Unknown", "Back", "Escape", "Space", "Enter", "Tab", "Shift", "Control", "Up", "Down", "Left", "Right",
    "A",       "B",    "C",      "D",     "E",     "F",   "G",     "H",       "I",  "J",    "K",    "L",
    "M",       "N",    "O",      "P",     "Q",     "R",   "S",     "T",       "U",  "V",    "W",    "X",
    "Y",       "Z",    "0",      "1",     "2",     "3",   "4",     "5",       "6",  "7",    "8",    "9"};
} // namespace

Key keyFromName(std::string_view name) {
    // Starts past Unknown, which is also the answer for a name that matches nothing. The match is
    // exact, including case.
    for (std::size_t i = 1; i < kKeyNames.size(); ++i)
        if (kKeyNames[i] == name) return static_cast<Key>(i);
    return Key::Unknown;
}

std::string_view keyName(Key key) {
    return kKeyNames[static_cast<std::size_t>(key)];
}

void Input::beginFrame() {
    // Previous values are saved before the current ones are overwritten, or no edge would ever
    // show. The raw pair is never masked by consumption.
    m_pointerWasHeld = m_pointerHeld;
    m_rawPointerWasHeld = m_rawPointerHeld;
    m_rawPointerHeld = m_pendingPointerHeld;
    m_pointerHeld = m_pendingPointerHeld;
    m_prevKeys = m_keys;
    m_keys = m_pendingKeys;
    for (auto& [name, state] : m_buttons) {
        state.wasHeld = state.held;
        state.held = state.pending;
    }
    // Copied before the clean-up below, so readers still see an ended touch once and a new one as
    // Began.
    m_touches = m_pendingTouches;
    // A touch that ended is reported for one frame only.
    std::erase_if(m_pendingTouches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : m_pendingTouches)
        if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved) t.phase = TouchPhase::Stationary;
    // Must come last: it masks the snapshot just taken.
    applyConsumed();
}

void Input::applyConsumed() {
    // What was let go is free again; then what is still consumed (or everything, under a capture) reads as
    // up.
    if (!m_pointerHeld) m_pointerConsumed = false;
    // Release is tested before any masking, since a masked key would look let go. A consumed key
    // still down keeps its flag and reads as up; once pending says up, the flag clears and the
    // next press counts.
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        if (!m_keys[i]) m_consumedKeys[i] = false;
    for (auto& [name, state] : m_buttons)
        if (!state.held) state.consumed = false;
    // Runs every frame of a capture, so presses that begin during it are consumed too.
    if (m_captured) consumeHeld();
    if (m_pointerConsumed) m_pointerHeld = false;
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        if (m_consumedKeys[i]) m_keys[i] = false;
    for (auto& [name, state] : m_buttons)
        if (state.consumed) state.held = false;
    std::erase_if(m_touches, [this](const Touch& t) {
        return std::find(m_consumedTouches.begin(), m_consumedTouches.end(), t.id) != m_consumedTouches.end();
    });
    // Its end (even this frame's) was dropped with it; only fingers still down stay consumed.
    std::erase_if(m_consumedTouches, [this](int id) {
        return std::none_of(m_pendingTouches.begin(), m_pendingTouches.end(),
                            [id](const Touch& t) { return t.id == id; });
    });
}

void Input::consume(Key key) {
    // A key that is up is left alone, so consuming it cannot swallow a later press.
    if (!m_keys[index(key)]) return;
    m_consumedKeys[index(key)] = true;
    // Neither held nor let go this frame: the press is simply over.
    m_keys[index(key)] = false;
    // With the previous state cleared as well, keyUp() stays false.
    m_prevKeys[index(key)] = false;
}

void Input::consumeHeld() {
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i]) consume(static_cast<Key>(i));
    for (auto& [name, state] : m_buttons)
        if (state.held) {
            state.consumed = true;
            state.held = false;
            state.wasHeld = false;
        }
    if (m_pointerHeld) {
        m_pointerConsumed = true;
        m_pointerHeld = false;
        m_pointerWasHeld = false;
    }
    // Ended touches need no mark, as no finger is left to wait for. The search keeps an id from
    // being listed twice.
    for (const Touch& t : m_touches)
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled &&
            std::find(m_consumedTouches.begin(), m_consumedTouches.end(), t.id) == m_consumedTouches.end())
            m_consumedTouches.push_back(t.id);
    m_touches.clear();
}

void Input::setCaptured(bool captured) {
    m_captured = captured;
    // Takes effect at once, without waiting for the next frame. Ending a capture clears no
    // consumed flags; applyConsumed() does that on release.
    if (captured) consumeHeld();
}

void Input::setPointer(const Vec2& position, bool down) {
    m_pointer = position;
    m_pendingPointerHeld = down;
}

void Input::setKey(Key key, bool held) {
    m_pendingKeys[index(key)] = held;
}

void Input::setButton(std::string_view name, bool held) {
    auto it = m_buttons.find(name);
    // A name is created on first use. The map compares string views directly, so only a new name
    // builds a string.
    if (it == m_buttons.end()) it = m_buttons.emplace(std::string(name), ButtonState{}).first;
    it->second.pending = held;
}

void Input::setAxis(std::string_view name, float value) {
    auto it = m_axes.find(name);
    if (it == m_axes.end())
        m_axes.emplace(std::string(name), value);
    else
        it->second = value;
}

// Held states go to pending, so up edges appear at the next beginFrame(). Axes drop to zero at
// once, and touches vanish without an Ended phase.
void Input::releaseAll() {
    m_pendingPointerHeld = false;
    m_pendingKeys.fill(false);
    for (auto& [name, state] : m_buttons)
        state.pending = false;
    for (auto& [name, value] : m_axes)
        value = 0.f;
    m_pendingTouches.clear();
}

bool Input::button(std::string_view name) const {
    const auto it = m_buttons.find(name);
    // A name never set reads as up.
    return it != m_buttons.end() && it->second.held;
}

bool Input::buttonDown(std::string_view name) const {
    const auto it = m_buttons.find(name);
    return it != m_buttons.end() && it->second.held && !it->second.wasHeld;
}

bool Input::buttonUp(std::string_view name) const {
    const auto it = m_buttons.find(name);
    return it != m_buttons.end() && !it->second.held && it->second.wasHeld;
}

float Input::axis(std::string_view name) const {
    const auto it = m_axes.find(name);
    return it == m_axes.end() ? 0.f : it->second;
}

} // namespace engine
