// Holds the loop to a frame rate: each frame is due one period after the last was due, so a steady
// loop neither drifts nor, after a slow frame, rushes to catch up. The clock is SDL's performance counter.
#pragma once

#include <cstdint>

namespace engine {

// Nanoseconds of a monotonic clock.
std::int64_t monotonicNs();
void sleepNs(std::int64_t ns);

class FramePacer {
public:
    // How long to wait at `nowNs` before starting the next frame at `fps` (0: no cap, never waits).
    std::int64_t waitNs(std::int64_t nowNs, int fps);
    // waitNs, then sleeps it.
    void pace(int fps);

private:
    std::int64_t m_dueNs = 0;
    bool m_started = false;
};

} // namespace engine
