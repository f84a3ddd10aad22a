/*
 * One flag guards both directions, so repeated focus events cannot overwrite the saved time scale
 * with the zero set while paused.
 */
#include "engine/window/focus_pause.h"

#include "engine/time/time.h"

namespace engine {

bool FocusPause::lose(Time& time) {
    if (m_paused) return false;
    m_paused = true;
    m_savedScale = time.timeScale();
    time.setTimeScale(0.f);
    return true;
}

bool FocusPause::regain(Time& time) {
    if (!m_paused) return false;
    m_paused = false;
    time.setTimeScale(m_savedScale);
    return true;
}

} // namespace engine
