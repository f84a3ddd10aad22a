// Game time: whole nanosecond counts advanced once per frame, from which every clock is derived
// (never by summing floats). Physics runs in fixed steps of 0.02 s of game time off an accumulator.
#pragma once

#include <cstdint>

namespace engine {

inline constexpr std::int64_t kNsPerSecond = 1'000'000'000;
inline constexpr std::int64_t kPhysicsStepNs = 20'000'000; // 0.02 s of game time
inline constexpr std::int64_t kMaxFrameNs = 250'000'000;   // a longer real frame is clamped
inline constexpr int kMaxPhysicsTicksPerFrame = 16;
inline constexpr std::int64_t kHeadlessFrameNs = 16'666'667; // 1/60 s

inline constexpr float kPhysicsStepSeconds = 0.02f;

inline std::int64_t secondsToNs(double seconds) {
    return static_cast<std::int64_t>(seconds * static_cast<double>(kNsPerSecond) +
                                     (seconds >= 0 ? 0.5 : -0.5));
}
inline double nsToSeconds(std::int64_t ns) {
    return static_cast<double>(ns) / static_cast<double>(kNsPerSecond);
}

class Time {
public:
    // Scaled game clock in seconds since the game started (the physics clock inside a physics tick).
    float time() const { return static_cast<float>(nsToSeconds(m_inPhysics ? m_physicsNs : m_gameNs)); }
    double timeAsDouble() const { return nsToSeconds(m_inPhysics ? m_physicsNs : m_gameNs); }
    // Scaled duration of this frame (the physics step inside a physics tick).
    float deltaTime() const { return m_stepSeconds; }
    float unscaledTime() const { return static_cast<float>(nsToSeconds(m_realNs)); }
    float unscaledDeltaTime() const { return static_cast<float>(nsToSeconds(m_realFrameNs)); }
    float fixedDeltaTime() const { return static_cast<float>(nsToSeconds(kPhysicsStepNs)); }
    float maximumDeltaTime() const { return static_cast<float>(nsToSeconds(kMaxFrameNs)); }
    // How far game time has gone past the last physics tick, in steps (0 to 1): drawing puts bodies
    // this far between their last two steps.
    float interpolationFraction() const {
        return static_cast<float>(static_cast<double>(m_accumulatorNs) / static_cast<double>(kPhysicsStepNs));
    }
    float timeScale() const { return m_timeScale; }
    void setTimeScale(float scale) { m_timeScale = scale < 0.f ? 0.f : scale; }
    // Suspended (the game is behind another screen, such as a full-screen ad): game time stands still
    // whatever the time scale, which the game may go on setting and gets back as it left it.
    void setSuspended(bool suspended) { m_suspended = suspended; }
    bool suspended() const { return m_suspended; }
    std::int64_t frameCount() const { return m_frameCount; }
    std::int64_t physicsTickCount() const { return m_physicsTicks; }
    bool inPhysicsTick() const { return m_inPhysics; }

    std::int64_t gameNs() const { return m_gameNs; }
    std::int64_t realNs() const { return m_realNs; }

    // World-driven: start a frame of `realFrameNs` real time; returns how many physics ticks it holds.
    int beginFrame(std::int64_t realFrameNs);
    void beginPhysicsTick() {
        m_inPhysics = true;
        m_stepSeconds = kPhysicsStepSeconds;
    }
    void endPhysicsTick() {
        m_inPhysics = false;
        m_stepSeconds = m_frameSeconds;
        m_physicsNs += kPhysicsStepNs;
        ++m_physicsTicks;
    }

private:
    float m_timeScale = 1.f;
    bool m_suspended = false;
    std::int64_t m_gameNs = 0;
    std::int64_t m_frameNs = 0;
    float m_frameSeconds = 0.f; // m_frameNs in seconds, worked out once per frame
    // What deltaTime() answers in the step under way, set as steps begin: a tick that reads the clock
    // pays one load for it, no test.
    float m_stepSeconds = 0.f;
    std::int64_t m_realNs = 0;
    std::int64_t m_realFrameNs = 0;
    std::int64_t m_physicsNs = 0;
    std::int64_t m_accumulatorNs = 0;
    std::int64_t m_frameCount = 0;
    std::int64_t m_physicsTicks = 0;
    bool m_inPhysics = false;
};

} // namespace engine
