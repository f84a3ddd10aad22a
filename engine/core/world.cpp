#include "engine/core/world.h"

#include "engine/reflect/registry.h"
#include "engine/scene/scene_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>
#include <utility>

namespace engine {

World::World(const ClassRegistry& registry)
    : m_registry(registry), m_scheduler(m_time), m_platform(m_nullLog, true) {
    m_services.log = &m_nullLog;
    m_services.prefs = &m_memoryPrefs;
    m_services.platform = &m_platform;
    m_scenes = std::make_unique<SceneManager>(*this);
    ensurePools();
}

World::~World() {
    // Statics first: nothing may reach this world through them from here on, not even a destructor.
    for (const KeptHandle& k : std::exchange(m_keptHandles, {}))
        k.forget(k.key);
    // Components go first, without their steps: the world is going away, not the game. Timers and
    // sequences go at once rather than one owner at a time.
    m_scheduler.clear();
    std::vector<Entity> roots;
    for (std::uint32_t i = 0; i < m_entities.size(); ++i)
        if (m_entities[i].alive && !record(m_entities[i].parent))
            roots.emplace_back(this, EntityId{i, m_entities[i].generation});
    destroyNow(roots, false);
    m_scenes.reset();
}

void World::ensurePools() {
    if (m_knownClasses == m_registry.size()) return;
    for (const ClassInfo* info : m_registry.ordered()) {
        if (info->type >= m_pools.size()) m_pools.resize(info->type + 1);
        if (m_pools[info->type]) continue;
        m_pools[info->type] = info->makePool(*info);
        m_pools[info->type]->addFirstBlock(*this);
        m_componentRoom += m_pools[info->type]->slotRoom();
        m_listsBehind = true;
    }
    m_orderedPools.clear();
    for (auto& list : m_stepPools)
        list.clear();
    for (const ClassInfo* info : m_registry.ordered()) {
        PoolBase* p = m_pools[info->type].get();
        m_orderedPools.push_back(p);
        for (std::size_t s = 0; s < kStepCount; ++s)
            if (p->ticksIn(static_cast<Step>(s))) m_stepPools[s].push_back(p);
    }
    m_knownClasses = m_registry.size();
}

void World::addSystem(System& system, int order) {
    // After every system of a lower or equal order, so systems of one order keep the order they came in.
    const auto at = std::upper_bound(m_systemOrders.begin(), m_systemOrders.end(), order);
    const auto index = at - m_systemOrders.begin();
    m_systemOrders.insert(at, order);
    m_systems.insert(m_systems.begin() + index, &system);
}

void World::removeSystem(System& system) {
    const auto at = std::find(m_systems.begin(), m_systems.end(), &system);
    if (at == m_systems.end()) return;
    m_systemOrders.erase(m_systemOrders.begin() + (at - m_systems.begin()));
    m_systems.erase(at);
}

// --- the frame ------------------------------------------------------------------------------------

void World::frame(std::int64_t realFrameNs) {
    catchUpListRoom();
    m_services.input.beginFrame();
    const int physicsTicks = m_time.beginFrame(realFrameNs);
    for (int i = 0; i < physicsTicks; ++i) {
        flushStarts();
        m_time.beginPhysicsTick();
        runStep(Step::PhysicsTick);
        for (System* s : m_systems)
            s->physicsStep(m_time.fixedDeltaTime());
        m_time.endPhysicsTick();
    }
    flushStarts();
    runStep(Step::FrameTick);
    for (System* s : m_systems)
        s->afterFrameTicks();
    m_scheduler.run();
    runStep(Step::LateTick);
    for (System* s : m_systems)
        s->afterLateTicks();
    sweepRemovals();
    m_scenes->applyPending();
    runStep(Step::Gui);
    for (System* s : m_systems)
        s->afterGui();
}

void World::frames(int count, std::int64_t realFrameNs) {
    for (int i = 0; i < count; ++i)
        frame(realFrameNs);
}

void World::advanceSeconds(double seconds, std::int64_t realFrameNs) {
    const std::int64_t target = secondsToNs(seconds);
    const std::int64_t startGame = m_time.gameNs();
    const std::int64_t startReal = m_time.realNs();
    for (int guard = 0; guard < 10'000'000; ++guard) {
        const bool paused = m_time.timeScale() <= 0.f || m_time.suspended();
        const std::int64_t elapsed = paused ? m_time.realNs() - startReal : m_time.gameNs() - startGame;
        if (elapsed >= target) return;
        frame(realFrameNs);
    }
}

void World::runStep(Step step) {
    const auto& pools = m_stepPools[static_cast<std::size_t>(step)];
    for (PoolBase* p : pools)
        p->prepare(step);
    const float dt = m_time.deltaTime(); // the fixed step inside a physics tick
    for (PoolBase* p : pools)
        p->run(step, dt);
}

// --- lifecycle ------------------------------------------------------------------------------------

void World::sortByOrder(std::vector<Behaviour*>& components) const {
    // Creation numbers are unique, so the order is total and needs no stable sort (which allocates).
    if (components.size() < 2) return;
    std::sort(components.begin(), components.end(), [](const Behaviour* a, const Behaviour* b) {
        const std::size_t ra = a->block().info->rank;
        const std::size_t rb = b->block().info->rank;
        return ra != rb ? ra < rb : a->creationSeq() < b->creationSeq();
    });
}

static bool entityActive(const World& world, const Behaviour& c) {
    const World::EntityRecord* r = world.record(c.entity().id());
    return r && r->activeInHierarchy;
}

void World::activationBatch(std::vector<Behaviour*>& batch) {
    sortByOrder(batch);
    for (Behaviour* c : batch) {
        ComponentRecord& state = c->record();
        if (state.removing || !entityActive(*this, *c)) continue;
        if (!state.created) {
            state.created = true;
            c->runHook<&ComponentHooks::onCreate>();
        }
        if (state.enabled && !state.enabledNow && entityActive(*this, *c)) enableOne(*c);
    }
}

void World::deactivationBatch(std::vector<Behaviour*>& batch) {
    sortByOrder(batch);
    for (Behaviour* c : batch)
        if (c->record().enabledNow) disableOne(*c);
    // Sequences end with their entity's deactivation; timers keep going until cancelled or removed.
    // One pass over the sequences for the whole batch (no game code runs while the list is in use).
    m_sequenceOwners.clear();
    for (Behaviour* c : batch)
        if (c->record().sequenceCount) m_sequenceOwners.push_back(c);
    if (m_sequenceOwners.empty()) return;
    std::sort(m_sequenceOwners.begin(), m_sequenceOwners.end(), std::less<>{});
    m_scheduler.stopSequences(m_sequenceOwners);
    m_sequenceOwners.clear();
}

void World::enableOne(Behaviour& c) {
    ComponentRecord& state = c.record();
    state.enabledNow = true;
    if (state.started) {
        m_pools[c.type()]->joinTicks(&c);
    } else if (!state.startQueued) {
        state.startQueued = true;
        m_pendingStarts.push_back(&c);
    }
    c.runHook<&ComponentHooks::onEnable>();
}

void World::disableOne(Behaviour& c) {
    ComponentRecord& state = c.record();
    state.enabledNow = false;
    if (state.started) m_pools[c.type()]->leaveTicks(&c);
    c.runHook<&ComponentHooks::onDisable>();
}

void World::flushStarts() {
    for (int round = 0; round < 8 && !m_pendingStarts.empty(); ++round) {
        m_startBatch.swap(m_pendingStarts);
        m_pendingStarts.clear();
        sortByOrder(m_startBatch);
        for (Behaviour* c : m_startBatch) {
            ComponentRecord& state = c->record();
            state.startQueued = false;
            if (!state.enabledNow || state.started || state.removing) continue;
            state.started = true;
            c->runHook<&ComponentHooks::onStart>();
            if (state.enabledNow) m_pools[c->type()]->joinTicks(c); // onStart may have disabled it
        }
        m_startBatch.clear();
    }
}

void World::setComponentEnabled(Behaviour& c, bool enabled) {
    ComponentRecord& state = c.record();
    if (state.enabled == enabled) return;
    state.enabled = enabled;
    if (state.removing && enabled) return; // it is going: its flag is kept, it does not run again
    const EntityRecord* r = record(c.entity().id());
    if (!r || r->staged || !r->activeInHierarchy) return;
    if (enabled) {
        if (!state.created) {
            state.created = true;
            c.runHook<&ComponentHooks::onCreate>();
        }
        if (state.enabled && !state.enabledNow) enableOne(c); // onCreate may have disabled it
    } else if (state.enabledNow) {
        disableOne(c);
    }
}

// --- entities -------------------------------------------------------------------------------------

namespace {
// Room a new entity slot starts with, so a spawned copy reusing it ("bullet_enemy(Clone)", its
// components, an explosion's seven children) fits without growing it; a slot keeps what it grew to.
constexpr std::size_t kSlotNameRoom = 32;
constexpr std::size_t kSlotComponentRoom = 8;
constexpr std::size_t kSlotChildRoom = 8;

// Entity slots are added a batch at a time, half again as many as there are (at least this many), so
// a level whose count of live entities keeps reaching new highs grows them now and then, not every time.
constexpr std::size_t kMinSlotBatch = 64;

void reserveSlot(World::EntityRecord& r) {
    r.name.reserve(kSlotNameRoom);
    r.components.reserve(kSlotComponentRoom);
    r.children.reserve(kSlotChildRoom);
}
} // namespace

void World::addEntitySlots() {
    const std::size_t first = m_entities.size();
    const std::size_t slots = first + std::max(kMinSlotBatch, first / 2);
    m_entities.reserve(slots);
    for (std::size_t i = first; i < slots; ++i)
        reserveSlot(m_entities.emplace_back());
    m_freeEntities.reserve(slots);
    // Handed out lowest first, as one slot at a time was: a slot freed meanwhile still goes first.
    for (std::size_t i = slots; i-- > first;)
        m_freeEntities.push_back(static_cast<std::uint32_t>(i));
    m_listsBehind = true;
}

void World::catchUpListRoom() {
    if (!m_listsBehind) return;
    m_listsBehind = false;
    // None of these names an entity, or a component, twice (their flags say so), so with room for every
    // slot they never grow in play. Done between frames: mid-frame some are being walked.
    const std::size_t entities = m_entities.size();
    for (auto* list : {&m_removals, &m_dueRemovals, &m_dyingRoots, &m_retiredEntities})
        list->reserve(entities);
    for (auto* list :
         {&m_pendingStarts, &m_startBatch, &m_componentRemovals, &m_removedComponents, &m_hookBatch})
        list->reserve(m_componentRoom);
    for (auto* list : {&m_retiring, &m_retiringOwners, &m_sequenceOwners})
        list->reserve(m_componentRoom);
}

template <class F>
void World::withActivationLists(F&& use) {
    const std::size_t level = m_activationDepth++;
    if (m_activationLists.size() == level) m_activationLists.emplace_back();
    ActivationLists& lists = m_activationLists[level];
    lists.on.reserve(m_componentRoom); // this level is not in use: its lists can move
    lists.off.reserve(m_componentRoom);
    lists.on.clear();
    lists.off.clear();
    use(lists.on, lists.off);
    --m_activationDepth;
}

Entity World::createEntity(std::string_view name, Entity parent) {
    if (m_freeEntities.empty()) addEntitySlots();
    const std::uint32_t index = m_freeEntities.back();
    m_freeEntities.pop_back();
    EntityRecord& r = m_entities[index];
    // A fresh record, but the old one's name, tag and lists keep their storage: spawning copies of a
    // template into the slots of removed ones then allocates none of it again.
    std::string oldName = std::move(r.name), oldTag = std::move(r.tag);
    std::vector<EntityId> children = std::move(r.children);
    std::vector<Behaviour*> components = std::move(r.components);
    const std::uint32_t generation = r.generation;
    r = EntityRecord{};
    r.generation = generation;
    r.alive = true;
    oldName.assign(name);
    r.name = std::move(oldName);
    oldTag.assign(r.tag);
    r.tag = std::move(oldTag);
    children.clear();
    r.children = std::move(children);
    components.clear();
    r.components = std::move(components);
    r.seq = m_nextSeq++;
    notePlaced(r);
    const EntityId id{index, generation};
    ++m_liveEntities;
    EntityRecord* p = parent ? record(parent.id()) : nullptr;
    r.staged = m_staging > 0 || (p && p->staged);
    if (p) {
        r.parent = parent.id();
        p->children.push_back(id);
    }
    EntityRecord& self = m_entities[index]; // children.push_back cannot move m_entities, but be explicit
    if (p && p->dying) {
        // Godot refuses a child for a node leaving the tree; an orphan root left behind would be worse,
        // so the child never runs and goes with its parent. Debris is spawned at the root instead.
        self.dying = self.bornDying = true;
        self.activeInHierarchy = false;
        log().write(fmt::format("{}: child \"{}\" added while the entity is being removed: it goes with it "
                                "(spawn it at the root, at the entity's pose, to keep it)",
                                pathOf(parent), self.name));
        return {this, id};
    }
    self.activeInHierarchy = !self.staged && (!p || p->activeInHierarchy);
    return {this, id};
}

Behaviour* World::addComponent(Entity entity, const ClassInfo& info) {
    ensurePools();
    EntityRecord* r = record(entity.id());
    if (!r) return nullptr;
    PoolBase& pool = *m_pools[info.type];
    const std::size_t room = pool.slotRoom();
    Behaviour* c = pool.create(*this, entity.id(), m_nextSeq++);
    if (pool.slotRoom() != room) {
        m_componentRoom += pool.slotRoom() - room;
        m_listsBehind = true;
    }
    r->components.push_back(c);
    if (r->dying) {
        // The entity's removal steps have run: the component never runs and goes with it.
        c->record().removing = true;
        if (!r->bornDying)
            log().write(
                fmt::format("{}: component {} added while the entity is being removed: it goes with it",
                            pathOf(entity), info.name));
        return c;
    }
    if (!r->staged && r->activeInHierarchy)
        withActivationLists([&](std::vector<Behaviour*>& on, std::vector<Behaviour*>&) {
            on.push_back(c);
            activationBatch(on);
        });
    return c;
}

Behaviour* World::resolve(const ComponentId& id) const {
    if (id.type >= m_pools.size() || !m_pools[id.type]) return nullptr;
    return m_pools[id.type]->resolve(id.index, id.generation);
}

const ClassInfo& World::classOf(const Behaviour& component) const {
    return *component.block().info;
}

void World::refreshActive(EntityId id, std::vector<Behaviour*>& turnedOn,
                          std::vector<Behaviour*>& turnedOff) {
    EntityRecord* r = record(id);
    if (!r || r->staged || r->dying) return; // a dying tree's steps are the removal's to run
    const EntityRecord* p = record(r->parent);
    const bool now = r->activeSelf && (!p || p->activeInHierarchy);
    if (now != r->activeInHierarchy) {
        r->activeInHierarchy = now;
        for (Behaviour* c : r->components)
            (now ? turnedOn : turnedOff).push_back(c);
    }
    // By index, the record looked up again each time: nothing here runs a hook, but no copy is needed
    // to stay safe if a child's refresh ever moved the records.
    for (std::size_t i = 0; i < record(id)->children.size(); ++i)
        refreshActive(record(id)->children[i], turnedOn, turnedOff);
}

void World::setActive(EntityId id, bool active) {
    EntityRecord* r = record(id);
    if (!r || r->activeSelf == active) return;
    r->activeSelf = active;
    withActivationLists([&](std::vector<Behaviour*>& on, std::vector<Behaviour*>& off) {
        refreshActive(id, on, off);
        if (!off.empty()) deactivationBatch(off);
        if (!on.empty()) activationBatch(on);
    });
}

void World::detachFromParent(EntityId id) {
    EntityRecord* r = record(id);
    if (!r) return;
    if (EntityRecord* p = record(r->parent)) std::erase(p->children, id);
    r->parent = {};
}

void World::setParent(EntityId child, EntityId parent, bool keepWorld) {
    EntityRecord* r = record(child);
    if (!r) return;
    if (r->dying || dying(parent)) {
        log().write(fmt::format("{}: re-parent under {} refused: {} being removed",
                                pathOf(Entity(this, child)),
                                record(parent) ? pathOf(Entity(this, parent)) : std::string("the root"),
                                r->dying ? "it is" : "the new parent is"));
        return;
    }
    const Transform t(Entity(this, child));
    const Vec3 position = t.position();
    const Quat rotation = t.rotation();
    const Vec3 scale = t.lossyScale();
    // Refuse cycles: an entity cannot become a child of its own descendant.
    for (EntityId a = parent; const EntityRecord* ar = record(a); a = ar->parent)
        if (a == child) return;
    detachFromParent(child);
    if (EntityRecord* p = record(parent)) {
        p->children.push_back(child);
        r = record(child);
        r->parent = parent;
    }
    notePlaced(*r);
    if (keepWorld) {
        Transform moved(Entity(this, child));
        moved.setPosition(position);
        moved.setRotation(rotation);
        const Entity newParent(this, parent);
        const Vec3 parentScale = newParent ? newParent.transform().lossyScale() : Vec3(1.f);
        moved.setLocalScale(scale / glm::max(parentScale, Vec3(1e-6f)));
    }
    withActivationLists([&](std::vector<Behaviour*>& on, std::vector<Behaviour*>& off) {
        refreshActive(child, on, off);
        if (!off.empty()) deactivationBatch(off);
        if (!on.empty()) activationBatch(on);
    });
}

void World::keepAcrossScenes(Entity entity) {
    EntityId id = entity.id();
    // Only a root survives on its own; keep the whole hierarchy the entity is in.
    while (const EntityRecord* r = record(id)) {
        if (!record(r->parent)) break;
        id = r->parent;
    }
    if (EntityRecord* r = record(id)) r->persistent = true;
}

void World::roots(std::vector<Entity>& out) const {
    out.clear();
    for (std::uint32_t i = 0; i < m_entities.size(); ++i) {
        const EntityRecord& r = m_entities[i];
        if (r.alive && !r.staged && !record(r.parent))
            out.emplace_back(const_cast<World*>(this), EntityId{i, r.generation});
    }
    std::sort(out.begin(), out.end(),
              [this](const Entity& a, const Entity& b) { return record(a.id())->seq < record(b.id())->seq; });
}

std::string World::pathOf(Entity entity) const {
    std::string path;
    for (EntityId id = entity.id(); const EntityRecord* r = record(id); id = r->parent)
        path = "/" + r->name + path;
    return path;
}

bool World::matchesPath(EntityId id, std::string_view path) const {
    // Compares the entity's trailing names with the path's segments, last first.
    const bool rooted = !path.empty() && path.front() == '/';
    if (rooted) path.remove_prefix(1);
    const EntityRecord* r = record(id);
    while (r) {
        const std::size_t slash = path.rfind('/');
        const std::string_view segment = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (r->name != segment) return false;
        if (slash == std::string_view::npos) return !rooted || !record(r->parent);
        path = path.substr(0, slash);
        r = record(r->parent);
    }
    return false;
}

Entity World::find(std::string_view nameOrPath) const {
    const bool isPath = nameOrPath.find('/') != std::string_view::npos;
    const EntityRecord* best = nullptr;
    std::uint32_t bestIndex = 0;
    for (std::uint32_t i = 0; i < m_entities.size(); ++i) {
        const EntityRecord& r = m_entities[i];
        if (!r.alive || !r.activeInHierarchy || (best && r.seq > best->seq)) continue;
        const bool match = isPath ? matchesPath({i, r.generation}, nameOrPath) : r.name == nameOrPath;
        if (match) {
            best = &r;
            bestIndex = i;
        }
    }
    return best ? Entity(const_cast<World*>(this), {bestIndex, best->generation}) : Entity{};
}

Entity World::findWithTag(std::string_view tag) const {
    const EntityRecord* best = nullptr;
    std::uint32_t bestIndex = 0;
    for (std::uint32_t i = 0; i < m_entities.size(); ++i) {
        const EntityRecord& r = m_entities[i];
        if (r.alive && r.activeInHierarchy && r.tag == tag && (!best || r.seq < best->seq)) {
            best = &r;
            bestIndex = i;
        }
    }
    return best ? Entity(const_cast<World*>(this), {bestIndex, best->generation}) : Entity{};
}

void World::findAllWithTag(std::string_view tag, std::vector<Entity>& out) const {
    out.clear();
    for (std::uint32_t i = 0; i < m_entities.size(); ++i) {
        const EntityRecord& r = m_entities[i];
        if (r.alive && r.activeInHierarchy && r.tag == tag)
            out.emplace_back(const_cast<World*>(this), EntityId{i, r.generation});
    }
    std::sort(out.begin(), out.end(),
              [this](const Entity& a, const Entity& b) { return record(a.id())->seq < record(b.id())->seq; });
}

std::vector<Entity> World::findAllWithTag(std::string_view tag) const {
    std::vector<Entity> out;
    findAllWithTag(tag, out);
    return out;
}

// --- removal --------------------------------------------------------------------------------------
//
// A removal runs in two halves. beginRemoval marks a tree dying and runs its steps (onDisable, then
// onRemove, in execution order); those steps may do anything, and what they ask of a dying entity is
// refused or goes with it. finishRemovals then re-reads every tree (a step may have added to it) and
// destroys it all without running game code in between, so no start, tick or timer can reach a
// destroyed component, and one pass over the scheduler serves a whole wave.

void World::remove(Entity entity, float delay) {
    EntityRecord* r = record(entity.id());
    if (!r || r->dying) return; // already going, in this sweep
    const std::int64_t due = m_time.gameNs() + secondsToNs(delay > 0.f ? delay : 0.f);
    if (r->removalQueued) {
        r->removeAtNs = std::min(r->removeAtNs, due);
        return;
    }
    r->removalQueued = true;
    r->removeAtNs = due;
    m_removals.push_back(entity.id());
}

void World::remove(Behaviour& component) {
    if (component.record().removing) return;
    component.record().removing = true;
    m_componentRemovals.push_back(&component);
}

bool World::dying(EntityId id) const {
    const EntityRecord* r = record(id);
    return r && r->dying;
}

void World::sweepRemovals() {
    constexpr int kRounds = 16; // removal steps that keep asking for more removals
    for (int round = 0; round < kRounds; ++round) {
        m_dueRemovals.clear();
        const std::int64_t now = m_time.gameNs();
        std::erase_if(m_removals, [&](const EntityId& id) {
            const EntityRecord* r = record(id);
            if (!r) return true;
            if (r->removeAtNs > now) return false;
            m_dueRemovals.push_back(id);
            return true;
        });
        if (m_dueRemovals.empty() && m_componentRemovals.empty()) return;
        // Every step of the round first, then every destruction: a step can still read anything that
        // goes with it, and what it asks for more goes in the next round.
        ++m_removalDepth;
        for (const EntityId id : m_dueRemovals)
            if (record(id) && !dying(id)) beginRemoval(id, true);
        m_removedComponents.clear();
        m_removedComponents.swap(m_componentRemovals);
        for (Behaviour* c : m_removedComponents) {
            if (dying(c->record().entity)) continue; // its entity's removal ran its steps
            if (c->record().enabledNow) disableOne(*c);
            if (c->record().created) c->runHook<&ComponentHooks::onRemove>();
        }
        finishRemovals();
        --m_removalDepth;
    }
    const std::int64_t now = m_time.gameNs();
    const bool due = std::any_of(m_removals.begin(), m_removals.end(), [&](const EntityId& id) {
        const EntityRecord* r = record(id);
        return r && r->removeAtNs <= now;
    });
    if (due || !m_componentRemovals.empty())
        log().write(fmt::format(
            "Removals still asked for after {} rounds of one sweep: the rest go next frame", kRounds));
}

void World::collectSubtree(EntityId id, std::vector<EntityId>& out) const {
    const EntityRecord* r = record(id);
    if (!r) return;
    out.push_back(id);
    for (const EntityId child : r->children)
        collectSubtree(child, out);
}

void World::markDying(EntityId id) {
    EntityRecord* r = record(id);
    if (!r || r->dying) return; // a subtree whose own removal began earlier in this sweep
    r->dying = true;
    for (Behaviour* c : r->components) {
        c->record().removing = true;
        m_hookBatch.push_back(c);
    }
    for (const EntityId child : r->children)
        markDying(child);
}

void World::beginRemoval(EntityId root, bool runLifecycle) {
    m_hookBatch.clear();
    markDying(root);
    m_dyingRoots.push_back(root);
    if (!runLifecycle) return;
    // Held apart while the steps run: a step that reaches another removal must not reuse this list.
    std::vector<Behaviour*> batch;
    batch.swap(m_hookBatch);
    sortByOrder(batch);
    for (Behaviour* c : batch)
        if (c->record().enabledNow) disableOne(*c);
    for (Behaviour* c : batch)
        if (c->record().created) c->runHook<&ComponentHooks::onRemove>();
    batch.clear();
    m_hookBatch.swap(batch);
}

void World::finishRemovals() {
    // Re-read the trees now that their steps have run: they may have gained components or children.
    m_retiredEntities.clear();
    for (const EntityId root : m_dyingRoots) {
        const EntityRecord* r = record(root);
        if (!r || dying(r->parent)) continue; // in its parent's tree
        collectSubtree(root, m_retiredEntities);
        detachFromParent(root);
    }
    m_dyingRoots.clear();
    std::erase_if(m_removedComponents, [this](const Behaviour* c) { return dying(c->record().entity); });

    m_retiring.clear();
    m_retiringOwners.clear();
    bool startsQueued = false;
    const auto retire = [&](Behaviour* c) {
        ComponentRecord& state = c->record();
        state.removing = true;
        if (state.enabledNow) { // a removal without its steps: a world going away, a discarded load
            state.enabledNow = false;
            if (state.started) m_pools[c->type()]->leaveTicks(c);
        }
        startsQueued |= state.startQueued;
        if (state.timerCount || state.sequenceCount) m_retiringOwners.push_back(c);
        m_retiring.push_back(c);
    };
    for (const EntityId e : m_retiredEntities)
        for (Behaviour* c : record(e)->components)
            retire(c);
    for (Behaviour* c : m_removedComponents)
        retire(c);
    if (m_retiring.empty() && m_retiredEntities.empty()) return;

    // One pass over each list that may name a component going, whatever the number going.
    std::sort(m_retiring.begin(), m_retiring.end(), std::less<>{});
    std::sort(m_retiringOwners.begin(), m_retiringOwners.end(), std::less<>{});
    const auto going = [this](const Behaviour* c) {
        return std::binary_search(m_retiring.begin(), m_retiring.end(), c, std::less<>{});
    };
    if (startsQueued) std::erase_if(m_pendingStarts, going);
    if (!m_componentRemovals.empty()) std::erase_if(m_componentRemovals, going);
    m_scheduler.cancelTimers(m_retiringOwners);
    m_scheduler.stopSequences(m_retiringOwners);

    for (const EntityId e : m_retiredEntities)
        for (System* s : m_systems)
            s->entityRemoved(e);
    for (Behaviour* c : m_removedComponents) {
        std::erase(record(c->record().entity)->components, c);
        m_pools[c->type()]->destroy(c->id().index);
    }
    m_removedComponents.clear();
    for (const EntityId e : m_retiredEntities) {
        EntityRecord* r = record(e);
        for (Behaviour* c : r->components)
            m_pools[c->type()]->destroy(c->id().index);
        r->components.clear();
        r->children.clear();
        r->alive = false;
        ++r->generation;
        m_freeEntities.push_back(e.index);
        --m_liveEntities;
    }
}

void World::destroyNow(EntityId id, bool runLifecycle) {
    if (!record(id) || dying(id)) return;
    if (m_removalDepth > 0) {
        // Asked from a removal step: the sweep under way takes it in its next round.
        remove(Entity(this, id));
        return;
    }
    ++m_removalDepth;
    beginRemoval(id, runLifecycle);
    finishRemovals();
    --m_removalDepth;
}

void World::destroyNow(const std::vector<Entity>& roots, bool runLifecycle) {
    if (m_removalDepth > 0) {
        for (const Entity& e : roots)
            remove(e);
        return;
    }
    ++m_removalDepth;
    for (const Entity& e : roots)
        if (record(e.id()) && !dying(e.id())) beginRemoval(e.id(), runLifecycle);
    finishRemovals();
    --m_removalDepth;
}

// --- staging --------------------------------------------------------------------------------------

namespace {
void unstage(World& world, EntityId id) {
    World::EntityRecord* r = world.record(id);
    if (!r) return;
    r->staged = false;
    for (std::size_t i = 0; i < world.record(id)->children.size(); ++i)
        unstage(world, world.record(id)->children[i]);
}
} // namespace

void World::commitStaged(const std::vector<Entity>& roots) {
    for (const Entity& root : roots)
        unstage(*this, root.id()); // walked in place: a spawn of one template lists nothing here
    withActivationLists([&](std::vector<Behaviour*>& on, std::vector<Behaviour*>& off) {
        for (const Entity& root : roots) {
            off.clear();
            refreshActive(root.id(), on, off);
        }
        activationBatch(on);
    });
}

void World::discardStaged(const std::vector<Entity>& roots) {
    destroyNow(roots, false);
}

// --- messages -------------------------------------------------------------------------------------

// The log lines of a message, out of the way of the path that delivers it.
[[gnu::cold, gnu::noinline]] static void logMisfit(Log& log, std::string_view operation,
                                                   const ClassInfo& info, ArgKind parameter, const Arg& arg) {
    log.write(fmt::format("SendMessage {}: {} expects {}, got {}", operation, info.name,
                          argKindName(parameter), argKindName(arg.kind())));
}
[[gnu::cold, gnu::noinline]] static void logNoReceiver(Log& log, std::string_view operation) {
    log.write(fmt::format("SendMessage {} has no receiver!", operation));
}

int World::sendMessage(Entity entity, const OperationName& operation, const Arg& arg) {
    noteCall(entity, nullptr, operation.text, arg);
    int receivers = 0;
    const EntityRecord* r = record(entity.id());
    if (r && !r->activeInHierarchy) r = nullptr;
    const std::uint64_t bit = operationBit(operation.hash);
    // By index, the record read again after each call: a receiver may add components to this entity.
    for (std::size_t i = 0; r && i < r->components.size(); ++i) {
        Behaviour& c = *r->components[i];
        const ComponentBlock& block = c.block();
        if (!(block.operationBits & bit)) continue; // most components have no operation of the name
        const OperationInfo* op = block.info->findOperation(operation.hash, operation.text);
        if (!op) continue;
        if (!arg.fits(op->parameter)) {
            logMisfit(log(), operation.text, *block.info, op->parameter, arg);
            continue;
        }
        op->invoke(c, arg);
        ++receivers;
        r = record(entity.id());
    }
    if (receivers == 0) logNoReceiver(log(), operation.text);
    return receivers;
}

bool World::call(Behaviour& component, std::string_view operation, const Arg& arg) {
    const ClassInfo& info = classOf(component);
    const OperationInfo* op = info.findOperation(operation);
    if (!op) {
        log().write(fmt::format("{} has no operation {}", info.name, operation));
        return false;
    }
    if (!arg.fits(op->parameter)) {
        log().write(fmt::format("{}.{} expects {}, got {}", info.name, operation, argKindName(op->parameter),
                                argKindName(arg.kind())));
        return false;
    }
    noteCall(component.entity(), &component, operation, arg);
    op->invoke(component, arg);
    return true;
}

} // namespace engine
