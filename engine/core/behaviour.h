// The base of every component: the engine-driven steps, the entity it sits on, its timers and sequences.
//
// How the words used for the game's behaviour map to the steps, everywhere in the code:
// clang-format off
//   "initialised", "created", "wakes"                       -> onCreate()
//   "activated", "enabled", "each time it becomes active"   -> onEnable() (and onDisable() when it stops)
//   "start step", "start-up", "first becomes active"        -> onStart()
//   "physics tick", "frame tick", "late tick", "GUI pass"   -> onPhysicsTick(), onFrameTick(), onLateTick(), onGui()
//   "removed", "destroyed"                                  -> onRemove()
// clang-format on
//
// onCreate runs once, when the entity is first active in the hierarchy (also if the component is disabled).
// onEnable runs each time the component is enabled and its entity active; onStart once, before its first
// tick. The tick steps are not virtual: a class that declares `void onFrameTick()` (and so on) is put on that
// step's update list, dispatched without virtual calls; a class without one costs that step nothing. A tick
// may take the step's duration instead, `void onFrameTick(float dt)`: the same value as
// world().time().deltaTime() (the fixed step in the physics tick), read once for the whole pass rather than
// by every component. Within a step, classes run by execution order (then class name), and components of a
// class by creation.
#pragma once

#include "engine/core/entity.h"
#include "engine/core/handle.h"
#include "engine/time/callback.h"
#include "engine/time/sequence.h"

#include <cstdint>
#include <string_view>

namespace engine {

class World;
class ClassInfo;
struct Services;
template <class T>
class Describe; // a class lists its fields and operations in a static describe(Describe<T>&)
struct Collision;
struct TriggerContact;

// The engine's bookkeeping of one component. It lives in its pool beside the component, not in it, so a
// tick pass streams only the components' own fields.
struct ComponentRecord {
    EntityId entity;
    ComponentId id; // its generation is the slot's, bumped when the component goes
    std::uint64_t seq = 0;
    std::uint32_t timerCount = 0;
    std::uint32_t sequenceCount = 0;
    bool alive = false;
    bool enabled = true;
    bool created = false;
    bool enabledNow = false; // onEnable ran without a matching onDisable
    bool started = false;
    bool startQueued = false;
    bool removing = false;
};

// Components live in blocks aligned to kComponentBlockAlign, each starting with this head, so a component
// finds its world and its record from its own address and carries no engine data but its vtable pointer.
struct ComponentBlock {
    World* world = nullptr;
    const ClassInfo* info = nullptr;
    std::uint32_t type = 0;
    ComponentRecord* records = nullptr; // the block's own, by index in the block
    const std::byte* objects = nullptr;
    std::uint64_t inverseSize = 0; // ceil(2^32 / object size): an offset times this, >> 32, is the index
};
inline constexpr std::size_t kComponentBlockAlign = 64 * 1024;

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
    World& world() const { return *block().world; }
    Services& services() const;
    ComponentId id() const { return record().id; }
    std::uint32_t type() const { return block().type; } // id().type, without reaching the record

    bool enabled() const { return record().enabled; }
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

    std::uint64_t creationSeq() const { return record().seq; }

private:
    friend class World;
    friend class PoolBase;
    template <class>
    friend class ComponentPool;

    void startTimer(const Callback& callback, float delay, float period);

    const ComponentBlock& block() const {
        const auto address = reinterpret_cast<std::uintptr_t>(this);
        return *reinterpret_cast<const ComponentBlock*>(address & ~(kComponentBlockAlign - 1));
    }
    ComponentRecord& record() const {
        const ComponentBlock& b = block();
        const auto offset = static_cast<std::uint64_t>(reinterpret_cast<const std::byte*>(this) - b.objects);
        return b.records[(offset * b.inverseSize) >> 32];
    }
};

} // namespace engine
