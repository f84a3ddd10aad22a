#include "engine/animation/animator.h"

#include "engine/core/world.h"

#include <algorithm>
#include <fmt/format.h>

namespace engine {

namespace {
// Bounds the work of one frame for a very short looping state at a high speed.
constexpr int kMaxLoopsPerAdvance = 64;
} // namespace

int Animator::find(std::string_view state) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == state) return static_cast<int>(i);
    return -1;
}

void Animator::enter(int index) {
    m_current = index;
    m_time = 0.f;
    m_loops = 0;
    m_finished = false;
    m_fresh = true;
    ++m_entries;
}

void Animator::play(std::string_view state) {
    if (m_current >= 0 && states[m_current].name == state) return;
    playFromStart(state);
}

void Animator::playFromStart(std::string_view state) {
    const int index = find(state);
    if (index < 0) {
        world().log().write(fmt::format("Animator on {}: no state \"{}\"", world().pathOf(entity()), state));
        return;
    }
    enter(index);
}

std::string_view Animator::currentState() const {
    return m_current >= 0 && m_current < static_cast<int>(states.size())
               ? std::string_view(states[m_current].name)
               : std::string_view();
}

float Animator::normalizedTime() const {
    if (m_current < 0) return 0.f;
    const float length = states[m_current].length;
    if (m_finished || length <= 0.f) return static_cast<float>(m_loops) + 1.f;
    return static_cast<float>(m_loops) + m_time / length;
}

void Animator::onStart() {
    if (m_current < 0 && !defaultState.empty()) playFromStart(defaultState);
}

void Animator::onEnable() {
    if (!m_resetOnEnable) return;
    m_resetOnEnable = false;
    if (defaultState.empty())
        m_current = -1;
    else
        playFromStart(defaultState);
}

void Animator::onFrameTick() {
    if (m_current < 0) return;
    advance(world().time().deltaTime() * std::max(speed, 0.f) * std::max(states[m_current].speed, 0.f));
}

bool Animator::fireEvents(float from, float to, bool includeFrom) {
    const unsigned entries = m_entries;
    const int state = m_current;
    // By index: a handler may change anything, so re-check the state after every call.
    for (std::size_t i = 0; i < states[state].events.size(); ++i) {
        const AnimationEvent& e = states[state].events[i];
        const bool inside = (includeFrom ? e.time >= from : e.time > from) && e.time <= to;
        if (!inside) continue;
        world().sendMessage(entity(), OperationName::runtime(e.operation), e.argument);
        if (m_entries != entries || m_current != state || !isActiveAndEnabled()) return false;
    }
    return true;
}

void Animator::advance(float seconds) {
    if (m_current < 0 || m_finished || seconds < 0.f) return;
    float remaining = seconds;
    for (int loop = 0; loop < kMaxLoopsPerAdvance; ++loop) {
        const AnimatorState& s = states[m_current];
        const float length = std::max(s.length, 0.f);
        const float toEnd = length - m_time;
        const bool fresh = m_fresh;
        if (remaining < toEnd) {
            if (remaining <= 0.f && !fresh) return;
            m_fresh = false;
            const float from = m_time;
            m_time += remaining;
            fireEvents(from, m_time, fresh);
            return;
        }
        m_fresh = false;
        const float from = m_time;
        m_time = length;
        if (!fireEvents(from, length, fresh)) return;
        remaining -= toEnd;
        if (!states[m_current].loop) {
            m_finished = true;
            return;
        }
        m_time = 0.f;
        ++m_loops;
        m_fresh = true;
        // A zero-length loop would spin; it finishes each frame's work here.
        if (length <= 0.f) return;
    }
}

} // namespace engine
