// The world: every entity and component of the loaded scenes, the clocks, the scheduler and the
// services. frame() is the one place that calls the steps, in this order (classes within a step, and
// systems, run by engine/core/execution_order.h):
//
//   1. input edges           (Input::beginFrame)
//   2. clocks                (real frame clamped to 0.25 s, scaled by the time scale)
//   3. pending starts
//   4. physics ticks         (0..16 of 0.02 s game time; each: onPhysicsTick, then physicsStep:
//                             PhysicsWorld steps Bullet and delivers that step's contact events)
//   5. pending starts, frame ticks (onFrameTick), then afterFrameTicks: NavigationWorld moves the agents,
//                             GuiSystem reads the pointer, AdService finishes due loads and shows
//   6. timers, then timed sequences
//   7. late ticks            (onLateTick), then afterLateTicks: AudioSystem updates the voices,
//                             GuiSystem starts a new draw list
//   8. end-of-frame removals (entityRemoved: GuiSystem), then a requested scene switch
//                             (sceneLoaded: NavigationWorld builds the new scene's mesh)
//   9. GUI pass              (onGui), then afterGui: AdService draws its banner and show, the scenario
//                             view draws over everything
// Rendering reads the world after frame() returns.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/component_pool.h"
#include "engine/core/execution_order.h"
#include "engine/core/ref.h"
#include "engine/core/services.h"
#include "engine/reflect/class_info.h"
#include "engine/time/scheduler.h"
#include "engine/time/time.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ClassRegistry;
class SceneManager;

// Engine services that live beside the components (physics, navigation, animation, audio...).
class System {
public:
    virtual ~System() = default;
    virtual void physicsStep(float /*dt*/) {}
    virtual void afterFrameTicks() {}
    virtual void afterLateTicks() {}
    virtual void entityRemoved(EntityId) {}
    // A scene became the active one (its entities are live).
    virtual void sceneLoaded(int /*index*/) {}
    // After the components' GUI pass: overlays a system draws on top of everything.
    virtual void afterGui() {}
};

class World {
public:
    explicit World(const ClassRegistry& registry);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- the frame -------------------------------------------------------------------------------
    void frame(std::int64_t realFrameNs = kHeadlessFrameNs);
    void frames(int count, std::int64_t realFrameNs = kHeadlessFrameNs);
    // Advances whole frames until `seconds` of game time (or real time at scale 0) have gone.
    void advanceSeconds(double seconds, std::int64_t realFrameNs = kHeadlessFrameNs);

    Time& time() { return m_time; }
    const Time& time() const { return m_time; }
    Scheduler& scheduler() { return m_scheduler; }
    Services& services() { return m_services; }
    Log& log() { return *m_services.log; }
    const ClassRegistry& registry() const { return m_registry; }
    SceneManager& scenes() { return *m_scenes; }

    // `order`: one of the system orders of engine/core/execution_order.h.
    void addSystem(System& system, int order);
    void removeSystem(System& system);
    const std::vector<System*>& systems() const { return m_systems; }

    // --- entities --------------------------------------------------------------------------------
    Entity createEntity(std::string_view name, Entity parent = {});
    // Marks for removal at the end of this frame, or `delay` seconds of game time from now; the
    // earliest request wins. Children go with their parent. The sweep first runs the removal steps
    // (onDisable, onRemove) of everything due, then destroys it all; while an entity's removal is under
    // way, changes to its structure are refused with a log line (see docs/engine.md).
    void remove(Entity entity, float delay = 0.f);
    void remove(Behaviour& component);
    bool alive(EntityId id) const;

    Entity find(std::string_view nameOrPath) const; // first active entity by name, or a '/' path
    Entity findWithTag(std::string_view tag) const;
    void findAllWithTag(std::string_view tag, std::vector<Entity>& out) const;
    std::vector<Entity> findAllWithTag(std::string_view tag) const;
    template <class T>
    T* findFirst() const;
    template <class T>
    void findAll(std::vector<T*>& out, bool includeInactive = false) const;
    void roots(std::vector<Entity>& out) const;
    std::string pathOf(Entity entity) const;
    std::size_t entityCount() const { return m_liveEntities; }

    // Keeps an entity (a root) through scene switches.
    void keepAcrossScenes(Entity entity);

    // For handles kept in statics (engine/core/static_handle.h): forget(key) runs as the world goes away.
    void keepUntilGone(void* key, void (*forget)(void*)) { m_keptHandles.push_back({key, forget}); }
    void dropKeep(void* key) {
        std::erase_if(m_keptHandles, [key](const KeptHandle& k) { return k.key == key; });
    }

    // --- components ------------------------------------------------------------------------------
    template <class T>
    T& addComponent(Entity entity);
    Behaviour* addComponent(Entity entity, const ClassInfo& info);
    Behaviour* resolve(const ComponentId& id) const;
    const ClassInfo& classOf(const Behaviour& component) const;
    template <class T>
    ComponentPool<T>& pool();

    // --- messages --------------------------------------------------------------------------------
    int sendMessage(Entity entity, const OperationName& operation, const Arg& arg = {});
    // Calls one operation of one component; false (and a log line) if it has none of that name or the
    // argument does not fit.
    bool call(Behaviour& component, std::string_view operation, const Arg& arg = {});
    // Told of every operation an entity receives by name - a message (component null), a call, a named
    // timer - before it runs: the automation runner's probe. One observer; empty to stop.
    using CallObserver = std::function<void(Entity entity, const Behaviour* component,
                                            std::string_view operation, const Arg&)>;
    void observeCalls(CallObserver observer) { m_callObserver = std::move(observer); }
    void noteCall(Entity entity, const Behaviour* component, std::string_view operation, const Arg& arg) {
        if (m_callObserver) m_callObserver(entity, component, operation, arg);
    }

    // --- staging, for loaders: entities created while staging stay inert until committed --------
    void beginStaging() { ++m_staging; }
    void endStaging() { --m_staging; }
    void commitStaged(const std::vector<Entity>& roots);
    void discardStaged(const std::vector<Entity>& roots);

    // Internal, for Entity / Transform / Behaviour.
    struct EntityRecord {
        // Moved, never copied, when the slots grow: a copy would drop the storage its name and lists
        // keep for the next entity in the slot (the math types' moves are not noexcept on their own).
        EntityRecord() = default;
        EntityRecord(EntityRecord&&) noexcept = default;
        EntityRecord& operator=(EntityRecord&&) noexcept = default;
        // What a handle's lookup reads (the name, the liveness, the parent, the components) first, so
        // that resolving an entity touches one or two cache lines.
        std::string name;
        std::uint32_t generation = 0;
        bool alive = false;
        bool activeSelf = true;
        bool activeInHierarchy = false;
        bool staged = false;
        bool persistent = false;
        bool removalQueued = false;
        bool dying = false;     // its removal steps have begun: it and its subtree go in this sweep
        bool bornDying = false; // created under a dying parent (said once, when it was created)
        std::uint8_t layer = 0;
        EntityId parent;
        std::vector<Behaviour*> components;
        std::string tag = "Untagged"; // searches by tag read it beside the liveness
        std::vector<EntityId> children;
        Vec3 localPosition{0.f};
        Quat localRotation{1.f, 0.f, 0.f, 0.f};
        Vec3 localScale{1.f};
        std::uint64_t seq = 0;
        std::int64_t removeAtNs = 0;
        std::uint64_t placedAt = 0; // placement clock at its last local placement or parent change
    };
    EntityRecord* record(EntityId id);
    const EntityRecord* record(EntityId id) const;
    void setActive(EntityId id, bool active);
    void setParent(EntityId child, EntityId parent, bool keepWorld);
    void setComponentEnabled(Behaviour& component, bool enabled);

    // A clock that ticks on every change of a local placement or a parent, so a system that keeps
    // copies of world placements (physics) re-reads only those changed since it last looked.
    std::uint64_t placementClock() const { return m_placementClock; }
    void notePlaced(EntityRecord& r) { r.placedAt = ++m_placementClock; }
    // Whether the world placement of `id` may have changed since `clock`: it or a parent was placed.
    bool placedSince(EntityId id, std::uint64_t clock) const {
        for (const EntityRecord* r = record(id); r; r = record(r->parent))
            if (r->placedAt > clock) return true;
        return false;
    }

private:
    friend class SceneManager;
    void ensurePools();
    void addEntitySlots();
    void catchUpListRoom();
    template <class T>
    PoolBase* findPool(); // null for a class the registry does not know
    void activationBatch(std::vector<Behaviour*>& batch);
    void deactivationBatch(std::vector<Behaviour*>& batch);
    void refreshActive(EntityId id, std::vector<Behaviour*>& turnedOn, std::vector<Behaviour*>& turnedOff);
    void enableOne(Behaviour& c);
    void disableOne(Behaviour& c);
    void flushStarts();
    void runStep(Step step);
    void sweepRemovals();
    void destroyNow(EntityId id, bool runLifecycle);
    void destroyNow(const std::vector<Entity>& roots, bool runLifecycle);
    void beginRemoval(EntityId root, bool runLifecycle);
    void markDying(EntityId id);
    void finishRemovals();
    bool dying(EntityId id) const;
    void sortByOrder(std::vector<Behaviour*>& components) const;
    void collectSubtree(EntityId id, std::vector<EntityId>& out) const;
    void detachFromParent(EntityId id);
    bool matchesPath(EntityId id, std::string_view path) const;

    const ClassRegistry& m_registry;
    Time m_time;
    Scheduler m_scheduler;
    Services m_services;
    NullLog m_nullLog;
    MemoryPreferenceStore m_memoryPrefs;
    Platform m_platform;
    std::unique_ptr<SceneManager> m_scenes;
    std::vector<System*> m_systems;
    std::vector<int> m_systemOrders; // beside m_systems

    std::vector<EntityRecord> m_entities;
    std::vector<std::uint32_t> m_freeEntities;
    std::size_t m_liveEntities = 0;
    std::uint64_t m_nextSeq = 1;
    std::uint64_t m_placementClock = 0;

    std::vector<std::unique_ptr<PoolBase>> m_pools; // by type id
    std::vector<PoolBase*> m_orderedPools;          // by (order, name)
    std::array<std::vector<PoolBase*>, kStepCount> m_stepPools;
    std::size_t m_knownClasses = 0;

    std::vector<Behaviour*> m_pendingStarts;
    std::vector<Behaviour*> m_startBatch;
    std::vector<EntityId> m_removals;
    std::vector<EntityId> m_dueRemovals;
    std::vector<Behaviour*> m_componentRemovals;
    // A sweep's working sets, kept between frames so a removal allocates nothing once they have grown.
    std::vector<EntityId> m_dyingRoots;             // removals begun, not yet finished
    std::vector<Behaviour*> m_removedComponents;    // single components whose steps have run
    std::vector<Behaviour*> m_hookBatch;            // one tree's components, in execution order
    std::vector<EntityId> m_retiredEntities;        // every entity of the finished trees
    std::vector<const Behaviour*> m_retiring;       // every component going, sorted
    std::vector<const Behaviour*> m_retiringOwners; // those with timers or sequences, sorted
    std::vector<const Behaviour*> m_sequenceOwners; // a deactivation's owners of sequences, sorted
    int m_removalDepth = 0;
    struct KeptHandle {
        void* key;
        void (*forget)(void*);
    };
    std::vector<KeptHandle> m_keptHandles;
    std::size_t m_componentRoom = 0; // slots of every pool: the room each component list is kept at
    bool m_listsBehind = false;      // slots were added since the lists last caught up
    int m_staging = 0;
    // Lists of components turned on and off by a change of activity, one pair per nesting level (the
    // hooks a change runs may spawn, commit or change activity again), kept so that once warm a spawn
    // or a muzzle flash shown and hidden allocates none of them. A deque: outer levels stay in place.
    struct ActivationLists {
        std::vector<Behaviour*> on, off;
    };
    template <class F>
    void withActivationLists(F&& use);
    std::deque<ActivationLists> m_activationLists;
    std::size_t m_activationDepth = 0;
    CallObserver m_callObserver;
};

} // namespace engine

#include "engine/core/world_inl.h"
