// The base of every component: the entity it sits on, its timers and sequences. The engine-driven steps
// are members a class declares, public, by these names; a class that leaves a step out costs it nothing.
//
// How the words used for the game's behaviour map to the steps, everywhere in the code:
// clang-format off
//   "initialised", "created", "wakes"                       -> void onCreate()
//   "activated", "enabled", "each time it becomes active"   -> void onEnable() (and void onDisable() when it stops)
//   "start step", "start-up", "first becomes active"        -> void onStart()
//   "physics tick", "frame tick", "late tick", "GUI pass"   -> void onPhysicsTick(), onFrameTick(), onLateTick(), onGui()
//   "removed", "destroyed"                                  -> void onRemove()
//   contacts                                                -> void onCollisionEnter(const Collision&), onCollisionExit,
//                                                              onTriggerEnter(const TriggerContact&), onTriggerExit
// clang-format on
//
// onCreate runs once, when the entity is first active in the hierarchy (also if the component is disabled).
// onEnable runs each time the component is enabled and its entity active; onStart once, before its first
// tick. None of the steps is virtual: the class's pool finds them when it is made, so a component carries
// no vtable pointer and a pass streams only its fields. A class that declares a tick is put on that step's
// update list. A tick may take the step's duration instead, `void onFrameTick(float dt)`: the same value as
// world().time().deltaTime() (the fixed step in the physics tick), read once for the whole pass rather than
// by every component. Within a step, classes run by execution order (then class name), and components of a
// class by creation.
//
// A class that other component classes derive from, and that lookups should find them as (getComponent,
// findFirst, findAll), says so with `using Family = ThatClass;`; its subclasses inherit the alias. Only
// one level: a lookup by a subclass finds that subclass alone. A subclass extends its Family through the
// Family's virtual hooks: as steps are found by name, one of the Family's steps declared again below it
// would switch the Family's off, and registration refuses that.
#pragma once

#include "engine/core/entity.h"
#include "engine/core/handle.h"
#include "engine/time/callback.h"
#include "engine/time/sequence.h"

#include <cstdint>
#include <string_view>

namespace engine {

class World;
class Behaviour;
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
    std::uint32_t timerCount = 0;    // live timers: the scheduler counts them in and out
    std::uint32_t sequenceCount = 0; // live sequences, likewise
    bool alive = false;
    bool enabled = true;
    bool created = false;
    bool enabledNow = false; // onEnable ran without a matching onDisable
    bool started = false;
    bool startQueued = false;
    bool removing = false;
};

// The steps a class declares, as functions taking the component; a step it leaves out is null.
struct ComponentHooks {
    void (*onCreate)(Behaviour&) = nullptr;
    void (*onEnable)(Behaviour&) = nullptr;
    void (*onDisable)(Behaviour&) = nullptr;
    void (*onStart)(Behaviour&) = nullptr;
    void (*onRemove)(Behaviour&) = nullptr;
    void (*onCollisionEnter)(Behaviour&, const Collision&) = nullptr;
    void (*onCollisionExit)(Behaviour&, const Collision&) = nullptr;
    void (*onTriggerEnter)(Behaviour&, const TriggerContact&) = nullptr;
    void (*onTriggerExit)(Behaviour&, const TriggerContact&) = nullptr;
};

// Components live in blocks aligned to kComponentBlockAlign, each starting with this head, so a component
// finds its world, class and record from its own address and carries no engine data at all.
struct ComponentBlock {
    World* world = nullptr;
    const ClassInfo* info = nullptr;
    const ComponentHooks* hooks = nullptr;
    std::uint32_t type = 0;
    std::uint32_t family = 0;           // the type of the class's Family, or its own
    ComponentRecord* records = nullptr; // the block's own, by index in the block
    const std::byte* objects = nullptr;
    std::uint64_t inverseSize = 0; // ceil(2^32 / object size): an offset times this, >> 32, is the index
    // One bit per operation of the class, picked by its name's hash: a message passes over a component
    // whose class cannot have the operation without reaching the class's list.
    std::uint64_t operationBits = 0;
};
inline constexpr std::size_t kComponentBlockAlign = 64 * 1024;

class Behaviour {
public:
    Behaviour() = default;
    Behaviour(const Behaviour&) = delete;
    Behaviour& operator=(const Behaviour&) = delete;

    Entity entity() const { return {block().world, record().entity}; }
    Transform transform() const { return entity().transform(); }
    World& world() const { return *block().world; }
    Services& services() const;
    ComponentId id() const { return record().id; }
    std::uint32_t type() const { return block().type; } // id().type, without reaching the record
    std::uint32_t family() const { return block().family; }

    bool enabled() const { return record().enabled; }
    void setEnabled(bool enabled);
    // Enabled and on an entity active in the hierarchy.
    bool isActiveAndEnabled() const { return record().enabledNow; }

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
    bool isInvoking() const; // a timer of this component is still to fire

    // Runs the sequence at once up to its first wait; it then resumes between frame ticks.
    SequenceId startSequence(Sequence sequence);
    void stopSequence(SequenceId sequence);
    void stopAllSequences();
    // Sequences of this component that have not finished or been stopped.
    std::uint32_t sequenceCount() const { return record().sequenceCount; }

    std::uint64_t creationSeq() const { return record().seq; }

    // The engine's way into a step of the component's class, e.g. runHook<&ComponentHooks::onCreate>().
    template <auto Hook, class... Args>
    void runHook(const Args&... args) {
        if (const auto hook = block().hooks->*Hook) hook(*this, args...);
    }

protected:
    ~Behaviour() = default; // components are destroyed by their pool, which knows their class

private:
    friend class World;
    friend class Scheduler;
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
