#include "engine/window/frame_pacer.h"

#include <SDL.h>

namespace engine {

std::int64_t monotonicNs() {
    static const double kNsPerTick = 1e9 / static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<std::int64_t>(static_cast<double>(SDL_GetPerformanceCounter()) * kNsPerTick);
}

void sleepNs(std::int64_t ns) {
    if (ns >= 1'000'000) SDL_Delay(static_cast<Uint32>(ns / 1'000'000));
}

std::int64_t FramePacer::waitNs(std::int64_t nowNs, int fps) {
    if (fps <= 0) {
        m_started = false;
        return 0;
    }
    const std::int64_t period = 1'000'000'000 / fps;
    if (!m_started) {
        // The frame that just ended started at an unknown time: give it a whole period.
        m_started = true;
        m_dueNs = nowNs + period;
    } else if (nowNs >= m_dueNs + period) {
        // Late by a whole period or more: start the beat again from now instead of owing frames.
        m_dueNs = nowNs;
    }
    const std::int64_t wait = m_dueNs > nowNs ? m_dueNs - nowNs : 0;
    m_dueNs += period;
    return wait;
}

void FramePacer::pace(int fps) {
    sleepNs(waitNs(monotonicNs(), fps));
}

} // namespace engine
