// Plays one of a list of named states (length, loop, speed) in scaled game time, so it stands still at
// time scale 0, and fires each state's timed events as the playhead crosses them. The renderer reads
// currentState() and the playhead to pose the stand-in model.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"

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

struct AnimatorState {
    std::string name;
    float length = 1.f; // seconds at speed 1
    bool loop = false;
    float speed = 1.f;
    std::vector<AnimationEvent> events;

    static void describe(Describe<AnimatorState>& d) {
        d.field("name", &AnimatorState::name)
            .required()
            .field("length", &AnimatorState::length)
            .field("loop", &AnimatorState::loop)
            .field("speed", &AnimatorState::speed)
            .field("events", &AnimatorState::events);
    }
};

class Animator : public Behaviour {
public:
    std::vector<AnimatorState> states;
    std::string defaultState; // entered when first started and each time the animator is re-enabled
    float speed = 1.f;        // multiplies every state's speed; negative counts as 0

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
            .field("speed", &Animator::speed);
        d.op("Play", &Animator::Play)
            .op("PlayFromStart", &Animator::PlayFromStart)
            .op("SetSpeed", &Animator::SetSpeed);
    }

    // Moves the playhead by `seconds` of animator time (after speeds), firing events; frame ticks call it.
    void advance(float seconds);

private:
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
};

} // namespace engine
