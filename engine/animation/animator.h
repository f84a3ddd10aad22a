// Plays one of a list of named states (length, loop, speed) in scaled game time, so it stands still at
// time scale 0, and fires each state's timed events as the playhead crosses them. With a model, each state
// plays one of its clips, cross-fading from the state it left; the skeleton is posed only when something
// reads the pose (the renderer, a bone follower), so headless crowds pay for timing and events alone.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/model/pose.h"
#include "engine/reflect/asset_ref.h"
#include "engine/reflect/describe.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Calls `operation` on every component of the animator's entity that has it, as a message does.
struct AnimationEvent {
    float time = 0.f; // seconds into the state
    std::string operation;
    Arg argument;

    static void describe(Describe<AnimationEvent>& d) {
        d.field("time", &AnimationEvent::time)
            .field("operation", &AnimationEvent::operation)
            .required()
            .field("argument", &AnimationEvent::argument);
    }
};

using ModelRef = AssetRef<AssetKind::Mesh>;

struct AnimatorState {
    std::string name;
    float length = -1.f; // seconds at speed 1; unset: the clip's length (1 s without a model)
    bool loop = false;
    float speed = 1.f;
    std::vector<AnimationEvent> events;
    std::string clip;  // the model's clip this state plays; empty: the clip named like the state
    float fade = -1.f; // seconds of cross-fade into this state; negative: the animator's crossFade

    static void describe(Describe<AnimatorState>& d) {
        d.field("name", &AnimatorState::name)
            .required()
            .field("length", &AnimatorState::length)
            .field("loop", &AnimatorState::loop)
            .field("speed", &AnimatorState::speed)
            .field("events", &AnimatorState::events)
            .field("clip", &AnimatorState::clip)
            .field("fade", &AnimatorState::fade);
    }
};

class Animator : public Behaviour {
public:
    std::vector<AnimatorState> states;
    std::string defaultState; // entered when first started and each time the animator is re-enabled
    float speed = 1.f;        // multiplies every state's speed; negative counts as 0
    ModelRef model;           // the skeleton and clips it poses; none: states only keep time
    float crossFade = 0.15f;  // seconds from the old pose to the new one on a change of state

    // Switches to a state from its start. Playing the state already current does nothing (it does not
    // restart, even when finished); use playFromStart for that. An unknown name logs and changes nothing.
    void play(std::string_view state);
    void playFromStart(std::string_view state);

    // Empty when no state is playing.
    std::string_view currentState() const;
    bool isPlaying(std::string_view state) const { return currentState() == state; }
    // Seconds into the current loop of the current state.
    float stateTime() const { return m_time; }
    // Completed loops plus the fraction of the current one (1 once a non-looping state has finished).
    float normalizedTime() const;
    // A non-looping state that reached its end and holds its last frame.
    bool stateFinished() const { return m_finished; }

    // The model posed, once started; null without one.
    const Model* boundModel() const { return m_model; }
    // Matrices of this frame's pose in the model's space (the animator entity's): one per node, and the
    // skinning palette. Empty without a model. Worked out on the first read after the frame's tick.
    std::span<const Mat4> nodeMatrices() const {
        if (m_poseDirty) evaluatePose();
        return m_world;
    }
    std::span<const Mat4> palette() const {
        if (m_poseDirty) evaluatePose();
        return m_palette;
    }
    // 0..1 through the current cross-fade; 1 when none runs.
    float fadeWeight() const;

    void Play(const std::string& state) { play(state); }
    void PlayFromStart(const std::string& state) { playFromStart(state); }
    void SetSpeed(float value) { speed = value; }

    void onStart();
    void onEnable();
    void onDisable() { m_resetOnEnable = true; }
    void onFrameTick();

    static void describe(Describe<Animator>& d) {
        d.field("states", &Animator::states)
            .field("defaultState", &Animator::defaultState)
            .field("speed", &Animator::speed)
            .field("model", &Animator::model)
            .field("crossFade", &Animator::crossFade);
        d.check(&Animator::checkData);
        d.op("Play", &Animator::Play)
            .op("PlayFromStart", &Animator::PlayFromStart)
            .op("SetSpeed", &Animator::SetSpeed);
    }

    // Moves the playhead by `seconds` of animator time (after speeds), firing events; frame ticks call it.
    void advance(float seconds);
    // Takes this frame's pose from the playhead, to be worked out when first read; frame ticks call it
    // after advancing. Reads see the pose as of the last call, as if it had been worked out here.
    void updatePose();
    // Poses the skeleton now (what a read would), for whoever needs the cost paid at a chosen point.
    void evaluatePoseNow() const {
        if (m_poseDirty) evaluatePose();
    }

    // Every state's clip, the default state and every event's operation name against the model.
    void checkData(ReadContext& ctx) const;

private:
    void bindModel();
    float lengthOf(const AnimatorState& s) const;
    // What a pose is worked out from, taken when the frame asks for its pose.
    struct PoseKey {
        int clip = -1; // into the model's clips; -1: the rest pose
        float time = 0.f;
        float length = 0.f;
        int fromClip = -1;
        float fromTime = 0.f;
        float fromLength = 0.f;
        bool fading = false;
        float weight = 1.f;
    };
    void sampleClipAt(int clip, float time, float length, std::span<NodePose> out) const;
    void evaluatePose() const;
    int find(std::string_view state) const;
    void enter(int index);
    // Fires events in (from, to], or [from, to] when the playhead has just (re)started at `from`.
    // False when an event switched state, so the caller must stop advancing the old one.
    bool fireEvents(float from, float to, bool includeFrom);

    int m_current = -1;
    float m_time = 0.f;
    int m_loops = 0;
    bool m_finished = false;
    bool m_fresh = false; // the playhead sits at the start and its time-0 events are yet to fire
    bool m_resetOnEnable = false;
    unsigned m_entries = 0; // bumped on every state entry, to notice an event switching state

    // The cross-fade: the state left, its playhead (still running, without events) and the fade's clock.
    int m_from = -1;
    float m_fromTime = 0.f;
    float m_fadeLength = 0.f;
    float m_fadeTime = 0.f;

    const Model* m_model = nullptr;
    bool m_bound = false;
    std::vector<int> m_clips; // per state, into the model's clips; -1: none
    PoseKey m_poseKey;
    // The pose cache, filled on read: reading is logically const.
    mutable bool m_poseDirty = false;
    mutable std::vector<NodePose> m_local;
    mutable std::vector<NodePose> m_fromLocal;
    mutable std::vector<Mat4> m_world;
    mutable std::vector<Mat4> m_palette;
};

} // namespace engine
