/*
 * Advances the real and game clocks by one frame and returns how many fixed physics steps fit,
 * carrying the remainder over.
 */
#include "engine/time/time.h"

#include <algorithm>
#include <cmath>

namespace engine {

int Time::beginFrame(std::int64_t realFrameNs) {
    const std::int64_t real = std::clamp<std::int64_t>(realFrameNs, 0, kMaxFrameNs);
    ++m_frameCount;
    m_realFrameNs = real;
    m_realNs += real;
    const double scale = m_suspended ? 0.0 : static_cast<double>(m_timeScale);
    m_frameNs = static_cast<std::int64_t>(std::llround(static_cast<double>(real) * scale));
    m_frameSeconds = static_cast<float>(nsToSeconds(m_frameNs));
    m_stepSeconds = m_frameSeconds;
    m_gameNs += m_frameNs;
    m_accumulatorNs += m_frameNs;
    // 250 ms at scale 2 makes 25 steps due: 16 are returned but all 25 leave the accumulator, so
    // no backlog builds.
    const auto due = static_cast<int>(m_accumulatorNs / kPhysicsStepNs);
    const int ticks = std::min(due, kMaxPhysicsTicksPerFrame);
    m_accumulatorNs -= static_cast<std::int64_t>(due) * kPhysicsStepNs; // ticks over the cap are dropped
    return ticks;
}

} // namespace engine
