// Running figures of the window loop for the log and for measuring a scene: frames, draw calls, and the
// CPU milliseconds of the world update, of drawing, and of the whole frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// One frame of a measuring run: the GPU is waited for after drawing, so `gpuMs` is the whole of the
// drawing, CPU and rasteriser, and `presentMs` only the swap.
struct StatsSample {
    double updateMs = 0.0;
    double drawMs = 0.0; // issuing the frame's GL calls, UI included
    double gpuMs = 0.0;  // drawMs plus the wait until the GPU has finished (glFinish)
    double presentMs = 0.0;
    double frameMs = 0.0; // update + gpu + present: what the frame costs with no cap
    int drawCalls = 0;
    int triangles = 0;
    int visibleMeshes = 0;
    int meshes = 0;
};

// Keeps every sample of a measuring run (storage reserved up front) and writes their medians and 95th
// percentiles as one JSON line.
class FrameRecorder {
public:
    void reserve(std::size_t frames) { m_samples.reserve(frames); }
    void add(const StatsSample& s) { m_samples.push_back(s); }
    std::size_t size() const { return m_samples.size(); }
    // {"stats": {"scene": ..., "frames": N, "frameMs": {"median": .., "p95": ..}, ...}}
    std::string json(const std::string& scene, int level, int width, int height) const;

private:
    std::vector<StatsSample> m_samples;
};

// The nearest-rank percentile (0..1) of `values`, which it reorders; 0 for none.
double percentile(std::vector<double>& values, double fraction);

} // namespace engine
