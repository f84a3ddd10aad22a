#include "engine/window/frame_meter.h"

#include <fmt/format.h>

namespace engine {

void FrameMeter::add(const FrameSample& s) {
    ++m_frames;
    m_updateNs += s.updateNs;
    m_drawNs += s.drawNs;
    m_presentNs += s.presentNs;
    m_frameNs += s.frameNs;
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
