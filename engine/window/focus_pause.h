// What losing the window's focus does to the game: time stops (the time scale is kept and put back on
// return) and the caller mutes the sound. Repeated losses keep the first saved scale.
#pragma once

namespace engine {

class Time;

class FocusPause {
public:
    // True when this call paused (the first loss).
    bool lose(Time& time);
    // True when this call resumed.
    bool regain(Time& time);
    bool paused() const { return m_paused; }

private:
    bool m_paused = false;
    float m_savedScale = 1.f;
};

} // namespace engine
