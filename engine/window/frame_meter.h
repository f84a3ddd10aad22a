// Running figures of the window loop for the log and for measuring a scene: frames, draw calls, and the
// CPU milliseconds of the world update, of drawing, and of the whole frame.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

struct FrameSample {
    std::int64_t updateNs = 0;  // World::frame
    std::int64_t drawNs = 0;    // collecting, batching and issuing GL calls, UI included
    std::int64_t presentNs = 0; // the swap: waiting for the GPU to finish the frame
    std::int64_t frameNs = 0;   // start to start, waiting included
    int sceneDrawCalls = 0;
    int uiDrawCalls = 0;
    int meshes = 0;
};

class FrameMeter {
public:
    void add(const FrameSample& s);
    std::int64_t frames() const { return m_frames; }
    double averageUpdateMs() const { return average(m_updateNs); }
    double averageDrawMs() const { return average(m_drawNs); }
    double averagePresentMs() const { return average(m_presentNs); }
    double averageFrameMs() const { return average(m_frameNs); }
    const FrameSample& last() const { return m_last; }
    // One line: frames, last draw calls and meshes, average milliseconds.
    std::string summary() const;

private:
    double average(std::int64_t totalNs) const {
        return m_frames ? static_cast<double>(totalNs) / static_cast<double>(m_frames) / 1e6 : 0.0;
    }

    std::int64_t m_frames = 0;
    std::int64_t m_updateNs = 0;
    std::int64_t m_drawNs = 0;
    std::int64_t m_presentNs = 0;
    std::int64_t m_frameNs = 0;
    FrameSample m_last;
};

} // namespace engine
