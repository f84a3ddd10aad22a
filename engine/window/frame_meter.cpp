/*
 * Turns frame timings into text in two ways. FrameMeter adds each sample into running sums and
 * keeps only the latest one, so its cost does not grow with the length of the run. FrameRecorder
 * keeps the samples themselves, and its json copies one figure at a time into a scratch array for
 * percentile to rank.
 */
#include "engine/window/frame_meter.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace engine {

void FrameMeter::add(const FrameSample& s) {
    ++m_frames;
    m_updateNs += s.updateNs;
    m_drawNs += s.drawNs;
    m_presentNs += s.presentNs;
    m_frameNs += s.frameNs;
    // Draw calls and meshes are not summed: summary reports those of this latest frame beside
    // averaged times.
    m_last = s;
}

std::string FrameMeter::summary() const {
    const double frameMs = averageFrameMs();
    return fmt::format(
        "window: {} frames, {} meshes in {} draw calls ({} scene + {} UI); CPU per frame: update "
        "{:.2f} ms, draw {:.2f} ms; present {:.2f} ms; frame {:.2f} ms ({:.0f} fps)",
        m_frames, m_last.meshes, m_last.sceneDrawCalls + m_last.uiDrawCalls, m_last.sceneDrawCalls,
        m_last.uiDrawCalls, averageUpdateMs(), averageDrawMs(), averagePresentMs(), frameMs,
        frameMs > 0.0 ? 1000.0 / frameMs : 0.0);
}

} // namespace engine

namespace engine {

double percentile(std::vector<double>& values, double fraction) {
    if (values.empty()) return 0.0;
    // The rank counts from 1: ten values at 0.95 give ceil(9.5) = 10, so index 9. A fraction of 0
    // gives rank 0, which the next line raises to 1 to stay inside the array.
    const double rank = std::ceil(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(values.size()));
    const std::size_t at = std::clamp<std::size_t>(static_cast<std::size_t>(rank), 1, values.size()) - 1;
    // Puts only the wanted element where a full sort would, which takes linear time on average.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

std::string FrameRecorder::json(const std::string& scene, int level, int width, int height) const {
    std::vector<double> values(m_samples.size());
    // Refills the whole scratch array before ranking, so neither the reordering by an earlier
    // percentile nor the unspecified order in which the arguments below are evaluated changes a
    // result.
    auto figure = [&](auto read, const char* name, int decimals) {
        for (std::size_t i = 0; i < m_samples.size(); ++i)
            values[i] = static_cast<double>(read(m_samples[i]));
        const double median = percentile(values, 0.5);
        const double p95 = percentile(values, 0.95);
        return fmt::format("\"{}\": {{\"median\": {:.{}f}, \"p95\": {:.{}f}}}", name, median, decimals, p95,
                           decimals);
    };
    return fmt::format("{{\"stats\": {{\"scene\": \"{}\", \"level\": {}, \"size\": [{}, {}], \"frames\": {}, "
                       "{}, {}, {}, {}, "
                       "{}, {}, {}, {}, {}}}}}",
                       scene, level, width, height, m_samples.size(),
                       figure([](const StatsSample& s) { return s.frameMs; }, "frameMs", 2),
                       figure([](const StatsSample& s) { return s.gpuMs; }, "gpuMs", 2),
                       figure([](const StatsSample& s) { return s.drawMs; }, "drawMs", 2),
                       figure([](const StatsSample& s) { return s.presentMs; }, "presentMs", 2),
                       figure([](const StatsSample& s) { return s.updateMs; }, "updateMs", 2),
                       figure([](const StatsSample& s) { return s.drawCalls; }, "drawCalls", 0),
                       figure([](const StatsSample& s) { return s.triangles; }, "triangles", 0),
                       figure([](const StatsSample& s) { return s.visibleMeshes; }, "visibleMeshes", 0),
                       figure([](const StatsSample& s) { return s.meshes; }, "meshes", 0));
}

} // namespace engine
