#include "engine/input/input.h"

namespace engine {

namespace {
constexpr std::array<std::string_view, static_cast<std::size_t>(Key::Count)> kKeyNames = {
    "Unknown", "Back", "Escape", "Space", "Enter", "Tab", "Shift", "Control", "Up", "Down", "Left", "Right",
    "A",       "B",    "C",      "D",     "E",     "F",   "G",     "H",       "I",  "J",    "K",    "L",
    "M",       "N",    "O",      "P",     "Q",     "R",   "S",     "T",       "U",  "V",    "W",    "X",
    "Y",       "Z",    "0",      "1",     "2",     "3",   "4",     "5",       "6",  "7",    "8",    "9"};
} // namespace

Key keyFromName(std::string_view name) {
    for (std::size_t i = 1; i < kKeyNames.size(); ++i)
        if (kKeyNames[i] == name) return static_cast<Key>(i);
    return Key::Unknown;
}

std::string_view keyName(Key key) {
    return kKeyNames[static_cast<std::size_t>(key)];
}

void Input::beginFrame() {
    m_pointerWasHeld = m_pointerHeld;
    m_pointerHeld = m_pendingPointerHeld;
    m_prevKeys = m_keys;
    m_keys = m_pendingKeys;
    for (auto& [name, state] : m_buttons) {
        state.wasHeld = state.held;
        state.held = state.pending;
    }
    m_touches = m_pendingTouches;
    // A touch that ended is reported for one frame only.
    std::erase_if(m_pendingTouches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : m_pendingTouches)
        if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Moved) t.phase = TouchPhase::Stationary;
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
