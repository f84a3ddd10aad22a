/*
 * Advances a playhead through the current state, fires the events it passes and keeps what a
 * skeleton pose is worked out from. A frame tick moves the fading state, then the current one
 * through advance, and ends in updatePose, which copies the inputs of the pose and marks it stale;
 * evaluatePose does the matrix work from that copy. One index serves both states and m_clips, so
 * their sizes have to match before a clip is looked up. Event handlers can switch state in the
 * middle of an advance, which m_entries reveals.
 */
#include "engine/animation/animator.h"

#include "engine/core/world.h"
#include "engine/model/model.h"
#include "engine/scene/content.h"
#include "engine/scene/scene_manager.h"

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
    // A state can be played before onStart, and the test for a cross-fade below needs m_model, so
    // the model is bound first.
    if (!m_bound) bindModel();
    const float fade = states[static_cast<std::size_t>(index)].fade >= 0.f
                           ? states[static_cast<std::size_t>(index)].fade
                           : crossFade;
    // The old pose fades out from where it was; a second change mid-fade starts from the newer state.
    if (m_model && m_current >= 0 && fade > 0.f) {
        m_from = m_current;
        m_fromTime = m_time;
        m_fadeLength = fade;
        m_fadeTime = 0.f;
    } else {
        // The first state, a fade of zero or an animator without a model switches at once.
        m_from = -1;
    }
    m_current = index;
    m_time = 0.f;
    m_loops = 0;
    m_finished = false;
    m_fresh = true;
    // Re-entering the same state leaves m_current unchanged; only this count tells fireEvents that
    // it restarted.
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

float Animator::lengthOf(const AnimatorState& s) const {
    if (s.length >= 0.f) return s.length;
    // The index comes from the address, so s must be an element of states; a copy would give a
    // meaningless index.
    const auto index = static_cast<std::size_t>(&s - states.data());
    if (m_model && index < m_clips.size() && m_clips[index] >= 0)
        return m_model->clips[static_cast<std::size_t>(m_clips[index])].duration;
    return 1.f;
}

float Animator::fadeWeight() const {
    return m_from < 0 || m_fadeLength <= 0.f ? 1.f : std::min(m_fadeTime / m_fadeLength, 1.f);
}

void Animator::bindModel() {
    m_bound = true;
    m_model = nullptr;
    // Sized before the early returns, so a model that fails to load is not looked up and logged
    // again on every tick.
    m_clips.assign(states.size(), -1);
    const Content* content = world().scenes().content();
    if (model && content) m_model = content->model(model.name);
    if (model && !m_model) {
        world().log().write(
            fmt::format("Animator on {}: model \"{}\" is missing or does not load; states keep "
                        "time without a pose",
                        world().pathOf(entity()), model.name));
        return;
    }
    if (!m_model) return;
    for (std::size_t i = 0; i < states.size(); ++i)
        m_clips[i] = m_model->findClip(states[i].clip.empty() ? states[i].name : states[i].clip);
    // Sized once here, so posing allocates nothing from frame to frame.
    m_local.resize(m_model->nodes.size());
    m_fromLocal.resize(m_model->nodes.size());
    m_world.assign(m_model->nodes.size(), Mat4(1.f));
    m_palette.assign(m_model->palette.size(), Mat4(1.f));
    updatePose();
}

void Animator::sampleClipAt(int clip, float time, float length, std::span<NodePose> out) const {
    if (clip < 0) return;
    const ModelClip& c = m_model->clips[static_cast<std::size_t>(clip)];
    // A state may stretch its clip: its own length maps onto the clip's.
    sampleClip(c, length > 0.f ? time / length * c.duration : c.duration, out);
}

void Animator::updatePose() {
    if (!m_model) return;
    const auto clipOf = [&](int state) { return state >= 0 ? m_clips[static_cast<std::size_t>(state)] : -1; };
    PoseKey k;
    k.clip = clipOf(m_current);
    k.time = m_time;
    if (m_current >= 0) k.length = lengthOf(states[static_cast<std::size_t>(m_current)]);
    k.fading = m_from >= 0;
    if (k.fading) {
        k.fromClip = clipOf(m_from);
        k.fromTime = m_fromTime;
        k.fromLength = lengthOf(states[static_cast<std::size_t>(m_from)]);
        k.weight = fadeWeight();
    }
    m_poseKey = k;
    m_poseDirty = true;
}

void Animator::evaluatePose() const {
    m_poseDirty = false;
    if (!m_model) return;
    const PoseKey& k = m_poseKey;
    // Sampling is skipped for a clip of -1, so the rest pose written first is what remains.
    restPose(*m_model, m_local);
    sampleClipAt(k.clip, k.time, k.length, m_local);
    std::span<const NodePose> pose = m_local;
    if (k.fading) {
        restPose(*m_model, m_fromLocal);
        sampleClipAt(k.fromClip, k.fromTime, k.fromLength, m_fromLocal);
        // The blend is written into m_fromLocal, so the matrices are then built from that buffer
        // instead of m_local.
        blendPoses(m_fromLocal, m_local, k.weight);
        pose = m_fromLocal;
    }
    engine::nodeMatrices(*m_model, pose, m_world);
    paletteMatrices(*m_model, m_world, m_palette);
}

void Animator::checkData(ReadContext& ctx) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (states[j].name == states[i].name) {
                ctx.pushField(fmt::format("Animator.states[{}].name", i));
                ctx.error(fmt::format("a second state \"{}\"", states[i].name));
                ctx.popField();
            }
    const auto known = [&](std::string_view name) {
        return std::any_of(states.begin(), states.end(),
                           [&](const AnimatorState& s) { return s.name == name; });
    };
    if (!defaultState.empty() && !known(defaultState)) {
        ctx.pushField("Animator.defaultState");
        ctx.error(fmt::format("no state \"{}\"", defaultState));
        ctx.popField();
    }
    if (!model || !ctx.findModel) return;
    const Model* m = ctx.findModel(model.name);
    if (!m) {
        // A name the catalogue lacks is reported by the field itself; this one is there but broken.
        if (ctx.hasAsset && ctx.hasAsset(AssetKind::Mesh, model.name)) {
            ctx.pushField("Animator.model");
            ctx.error(fmt::format("model \"{}\" does not load", model.name));
            ctx.popField();
        }
        return;
    }
    for (std::size_t i = 0; i < states.size(); ++i) {
        const AnimatorState& s = states[i];
        const std::string& clip = s.clip.empty() ? s.name : s.clip;
        if (m->findClip(clip) >= 0) continue;
        std::string have;
        for (const ModelClip& c : m->clips)
            have += (have.empty() ? "" : ", ") + c.name;
        // A state without a clip looks it up by its own name, so the error then points at the name
        // field.
        ctx.pushField(fmt::format("Animator.states[{}].{}", i, s.clip.empty() ? "name" : "clip"));
        ctx.error(fmt::format("model \"{}\" has no animation \"{}\" (it has: {})", model.name, clip,
                              have.empty() ? "none" : have));
        ctx.popField();
    }
}

// Two completed loops and 0.5 s into a 2 s state give 2.25; a finished or zero-length state counts
// its last loop as whole.
float Animator::normalizedTime() const {
    if (m_current < 0) return 0.f;
    const float length = lengthOf(states[m_current]);
    if (m_finished || length <= 0.f) return static_cast<float>(m_loops) + 1.f;
    return static_cast<float>(m_loops) + m_time / length;
}

void Animator::onStart() {
    if (!m_bound || m_clips.size() != states.size()) bindModel();
    // A state chosen before the start is kept; the default is entered only when none is current.
    if (m_current < 0 && !defaultState.empty()) playFromStart(defaultState);
    updatePose();
}

void Animator::onEnable() {
    // The flag is set by onDisable, so an enable with no disable before it leaves entering the
    // default state to onStart.
    if (!m_resetOnEnable) return;
    m_resetOnEnable = false;
    if (defaultState.empty())
        m_current = -1;
    else
        playFromStart(defaultState);
}

void Animator::onFrameTick() {
    if (m_current < 0) return;
    // Adding or removing states at run time makes the sizes differ, and the clips are then looked
    // up again.
    if (!m_bound || m_clips.size() != states.size()) bindModel();
    const float dt = world().time().deltaTime() * std::max(speed, 0.f);
    if (m_from >= 0) {
        // The state faded out keeps moving (without events) so its motion does not freeze mid-step.
        const AnimatorState& from = states[static_cast<std::size_t>(m_from)];
        const float length = lengthOf(from);
        m_fromTime += dt * std::max(from.speed, 0.f);
        if (m_fromTime > length)
            m_fromTime = from.loop && length > 0.f ? std::fmod(m_fromTime, length) : length;
        // The fade clock follows the animator's speed but neither state's own speed, so a speed of
        // 0 also holds the fade.
        m_fadeTime += dt;
        if (m_fadeTime >= m_fadeLength) m_from = -1;
    }
    advance(dt * std::max(states[m_current].speed, 0.f));
    updatePose();
}

bool Animator::fireEvents(float from, float to, bool includeFrom) {
    const unsigned entries = m_entries;
    const int state = m_current;
    // By index: a handler may change anything, so re-check the state after every call.
    for (std::size_t i = 0; i < states[state].events.size(); ++i) {
        const AnimationEvent& e = states[state].events[i];
        // Leaving out the start keeps an event from firing twice: one at 0.5 fires in (0.4, 0.5]
        // and not in (0.5, 0.6].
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
    // Each pass covers at most one loop. In a looping 1 s state at 0.9, a step of 0.3 fires (0.9,
    // 1], wraps, then fires [0, 0.2] and stops at 0.2. Time left after the last permitted pass is
    // dropped.
    for (int loop = 0; loop < kMaxLoopsPerAdvance; ++loop) {
        const AnimatorState& s = states[m_current];
        const float length = std::max(lengthOf(s), 0.f);
        const float toEnd = length - m_time;
        const bool fresh = m_fresh;
        if (remaining < toEnd) {
            // A step that ends exactly on the loop's end leaves nothing remaining, but the new
            // loop is fresh, so its time-0 events still fire in this call.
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
        // After a switch the playhead belongs to the new state, so the rest of the step is dropped
        // and nothing below may touch it.
        if (!fireEvents(from, length, fresh)) return;
        remaining -= toEnd;
        if (!states[m_current].loop) {
            // Set after the last events have fired, so their handlers still see the state as
            // unfinished.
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
