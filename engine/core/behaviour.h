// The base of every component: the engine-driven steps, the entity it sits on, its timers and sequences.
//
// How the design's words map to the steps, everywhere in the code:
//   "initialised", "created", "wakes"                             -> onCreate()
//   "activated", "enabled", "each time it becomes active"          -> onEnable()  (and onDisable() when it
//   stops) "start step", "start-up", "first becomes active"               -> onStart() "physics tick" /
//   "frame tick" / "late tick" / "GUI pass"       -> onPhysicsTick() / onFrameTick() / onLateTick() / onGui()
//   "removed", "destroyed"                                         -> onRemove()
//
// onCreate runs once, when the entity is first active in the hierarchy (also if the component is disabled).
// onEnable runs each time the component is enabled and its entity active; onStart once, before its first
// tick. The tick steps are not virtual: a class that declares `void onFrameTick()` (and so on) is put on that
// step's update list, dispatched without virtual calls; a class without one costs that step nothing.
// Within a step, classes run by execution order (then class name), and components of a class by creation.
#pragma once

#include "engine/core/entity.h"
#include "engine/core/handle.h"
#include "engine/time/callback.h"
#include "engine/time/sequence.h"

#include <cstdint>
#include <string_view>

namespace engine {

class World;
struct Services;
template <class T>
class Describe; // a class lists its fields and operations in a static describe(Describe<T>&)
struct Collision;
struct TriggerContact;

class Behaviour {
public:
    Behaviour() = default;
    Behaviour(const Behaviour&) = delete;
    Behaviour& operator=(const Behaviour&) = delete;
    virtual ~Behaviour() = default;

    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onStart() {}
    virtual void onRemove() {}
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onCollisionExit(const Collision&) {}
    virtual void onTriggerEnter(const TriggerContact&) {}
    virtual void onTriggerExit(const TriggerContact&) {}

    Entity entity() const;
    Transform transform() const { return entity().transform(); }
    World& world() const { return *m_world; }
    Services& services() const;
    ComponentId id() const { return m_id; }

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Enabled and on an entity active in the hierarchy.
    bool isActiveAndEnabled() const;

    template <class T>
    T* getComponent() const {
        return entity().getComponent<T>();
    }

    // Repeating timer in game time: first call after `delay` seconds, then every `period` seconds.
    template <class T>
    void invokeRepeating(void (T::*operation)(), float delay, float period) {
        startTimer(Callback::of(operation), delay, period);
    }
    // One call after `delay` seconds of game time.
    template <class T>
    void invoke(void (T::*operation)(), float delay) {
        startTimer(Callback::of(operation), delay, -1.f);
    }
    void invokeRepeating(std::string_view operation, float delay, float period);
    void cancelInvoke();
    bool isInvoking() const;

    // Runs the sequence at once up to its first wait; it then resumes between frame ticks.
    SequenceId startSequence(Sequence sequence);
    void stopSequence(SequenceId sequence);
    void stopAllSequences();

    std::uint64_t creationSeq() const { return m_seq; }

private:
    friend class World;
    friend class PoolBase;
    template <class>
    friend class ComponentPool;

    void startTimer(const Callback& callback, float delay, float period);

    World* m_world = nullptr;
    EntityId m_entity;
    ComponentId m_id;
    std::uint64_t m_seq = 0;
    std::uint32_t m_timerCount = 0;
    std::uint32_t m_sequenceCount = 0;
    bool m_enabled = true;
    bool m_created = false;
    bool m_enabledNow = false; // onEnable ran without a matching onDisable
    bool m_started = false;
    bool m_startQueued = false;
    bool m_removing = false;
};

} // namespace engine
