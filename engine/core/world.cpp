#include "engine/core/world.h"

#include "engine/reflect/registry.h"
#include "engine/scene/scene_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cassert>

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
    // Components go first, without their steps: the world is going away, not the game. Timers and
    // sequences go at once rather than one owner at a time.
    m_scheduler.clear();
    for (std::uint32_t i = 0; i < m_entities.size(); ++i)
        if (m_entities[i].alive && !record(m_entities[i].parent))
            destroyNow({i, m_entities[i].generation}, false);
    m_scenes.reset();
}

void World::ensurePools() {
    if (m_knownClasses == m_registry.size()) return;
    for (const ClassInfo* info : m_registry.ordered()) {
        if (info->type >= m_pools.size()) m_pools.resize(info->type + 1);
        if (!m_pools[info->type]) m_pools[info->type] = info->makePool(*info);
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

void World::removeSystem(System& system) {
    std::erase(m_systems, &system);
}

// --- the frame ------------------------------------------------------------------------------------

void World::frame(std::int64_t realFrameNs) {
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
    std::stable_sort(components.begin(), components.end(), [this](const Behaviour* a, const Behaviour* b) {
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
    for (Behaviour* c : batch)
        if (c->record().sequenceCount) m_scheduler.stopSequences(*c);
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

World::EntityRecord* World::record(EntityId id) {
    if (id.index >= m_entities.size()) return nullptr;
    EntityRecord& r = m_entities[id.index];
    return r.alive && r.generation == id.generation ? &r : nullptr;
}

const World::EntityRecord* World::record(EntityId id) const {
    if (id.index >= m_entities.size()) return nullptr;
    const EntityRecord& r = m_entities[id.index];
    return r.alive && r.generation == id.generation ? &r : nullptr;
}

bool World::alive(EntityId id) const {
    return record(id) != nullptr;
}

Entity World::createEntity(std::string name, Entity parent) {
    std::uint32_t index;
    if (!m_freeEntities.empty()) {
        index = m_freeEntities.back();
        m_freeEntities.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_entities.size());
        m_entities.emplace_back();
    }
    EntityRecord& r = m_entities[index];
    const std::uint32_t generation = r.generation;
    r = EntityRecord{};
    r.generation = generation;
    r.alive = true;
    r.name = std::move(name);
    r.seq = m_nextSeq++;
    const EntityId id{index, generation};
    ++m_liveEntities;
    EntityRecord* p = parent ? record(parent.id()) : nullptr;
    r.staged = m_staging > 0 || (p && p->staged);
    if (p) {
        r.parent = parent.id();
        p->children.push_back(id);
    }
    EntityRecord& self = m_entities[index]; // children.push_back cannot move m_entities, but be explicit
    self.activeInHierarchy = !self.staged && (!p || p->activeInHierarchy);
    return {this, id};
}

Behaviour* World::addComponent(Entity entity, const ClassInfo& info) {
    ensurePools();
    EntityRecord* r = record(entity.id());
    if (!r) return nullptr;
    Behaviour* c = m_pools[info.type]->create(*this, entity.id(), m_nextSeq++);
    r->components.push_back(c);
    if (!r->staged && r->activeInHierarchy) {
        std::vector<Behaviour*> one{c};
        activationBatch(one);
    }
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
    if (!r || r->staged) return;
    const EntityRecord* p = record(r->parent);
    const bool now = r->activeSelf && (!p || p->activeInHierarchy);
    if (now != r->activeInHierarchy) {
        r->activeInHierarchy = now;
        for (Behaviour* c : r->components)
            (now ? turnedOn : turnedOff).push_back(c);
    }
    const std::vector<EntityId> children = r->children;
    for (const EntityId child : children)
        refreshActive(child, turnedOn, turnedOff);
}

void World::setActive(EntityId id, bool active) {
    EntityRecord* r = record(id);
    if (!r || r->activeSelf == active) return;
    r->activeSelf = active;
    std::vector<Behaviour*> on;
    std::vector<Behaviour*> off;
    refreshActive(id, on, off);
    if (!off.empty()) deactivationBatch(off);
    if (!on.empty()) activationBatch(on);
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
    if (keepWorld) {
        Transform moved(Entity(this, child));
        moved.setPosition(position);
        moved.setRotation(rotation);
        const Entity newParent(this, parent);
        const Vec3 parentScale = newParent ? newParent.transform().lossyScale() : Vec3(1.f);
        moved.setLocalScale(scale / glm::max(parentScale, Vec3(1e-6f)));
    }
    std::vector<Behaviour*> on;
    std::vector<Behaviour*> off;
    refreshActive(child, on, off);
    if (!off.empty()) deactivationBatch(off);
    if (!on.empty()) activationBatch(on);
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

void World::remove(Entity entity, float delay) {
    EntityRecord* r = record(entity.id());
    if (!r) return;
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

void World::sweepRemovals() {
    for (int round = 0; round < 16; ++round) {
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
        for (const EntityId id : m_dueRemovals)
            if (record(id)) destroyNow(id, true);
        std::vector<Behaviour*> components;
        components.swap(m_componentRemovals);
        for (Behaviour* c : components)
            destroyComponentNow(*c, true);
    }
}

void World::collectSubtree(EntityId id, std::vector<EntityId>& out) const {
    const EntityRecord* r = record(id);
    if (!r) return;
    out.push_back(id);
    for (const EntityId child : r->children)
        collectSubtree(child, out);
}

void World::destroyNow(EntityId id, bool runLifecycle) {
    std::vector<EntityId> subtree;
    collectSubtree(id, subtree);
    std::vector<Behaviour*> components;
    for (const EntityId e : subtree)
        for (Behaviour* c : record(e)->components)
            components.push_back(c);
    for (Behaviour* c : components)
        c->record().removing = true;
    if (runLifecycle) {
        sortByOrder(components);
        for (Behaviour* c : components)
            if (c->record().enabledNow) disableOne(*c);
        for (Behaviour* c : components)
            if (c->record().created) c->runHook<&ComponentHooks::onRemove>();
    }
    detachFromParent(id);
    for (Behaviour* c : components) {
        if (c->record().enabledNow) {
            c->record().enabledNow = false;
            if (c->record().started) m_pools[c->type()]->leaveTicks(c);
        }
        if (c->record().timerCount) m_scheduler.cancelTimers(*c);
        if (c->record().sequenceCount) m_scheduler.stopSequences(*c);
        if (c->record().startQueued) std::erase(m_pendingStarts, c);
        std::erase(m_componentRemovals, c);
    }
    for (const EntityId e : subtree) {
        for (System* s : m_systems)
            s->entityRemoved(e);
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

void World::destroyComponentNow(Behaviour& c, bool runLifecycle) {
    EntityRecord* r = record(c.entity().id());
    if (!r) return;
    if (runLifecycle) {
        if (c.record().enabledNow) disableOne(c);
        if (c.record().created) c.runHook<&ComponentHooks::onRemove>();
    } else if (c.record().enabledNow && c.record().started) {
        m_pools[c.type()]->leaveTicks(&c);
    }
    if (c.record().timerCount) m_scheduler.cancelTimers(c);
    if (c.record().sequenceCount) m_scheduler.stopSequences(c);
    if (c.record().startQueued) std::erase(m_pendingStarts, &c);
    r = record(c.entity().id());
    std::erase(r->components, &c);
    m_pools[c.type()]->destroy(c.id().index);
}

// --- staging --------------------------------------------------------------------------------------

void World::commitStaged(const std::vector<Entity>& roots) {
    std::vector<Behaviour*> on;
    for (const Entity& root : roots) {
        std::vector<EntityId> subtree;
        collectSubtree(root.id(), subtree);
        for (const EntityId e : subtree)
            record(e)->staged = false;
    }
    for (const Entity& root : roots) {
        std::vector<Behaviour*> off;
        refreshActive(root.id(), on, off);
    }
    activationBatch(on);
}

void World::discardStaged(const std::vector<Entity>& roots) {
    for (const Entity& root : roots)
        if (record(root.id())) destroyNow(root.id(), false);
}

// --- messages -------------------------------------------------------------------------------------

int World::sendMessage(Entity entity, const OperationName& operation, const Arg& arg) {
    noteCall(entity, nullptr, operation.text, arg);
    const EntityRecord* r = record(entity.id());
    int receivers = 0;
    if (r && r->activeInHierarchy) {
        // By index: a receiver may add components to this entity.
        for (std::size_t i = 0; i < r->components.size(); ++i) {
            Behaviour* c = r->components[i];
            const ClassInfo& info = *c->block().info;
            const OperationInfo* op = info.findOperation(operation.hash, operation.text);
            if (!op) continue;
            if (!arg.fits(op->parameter)) {
                log().write(fmt::format("SendMessage {}: {} expects {}, got {}", operation.text, info.name,
                                        argKindName(op->parameter), argKindName(arg.kind())));
                continue;
            }
            op->invoke(*c, arg);
            ++receivers;
            r = record(entity.id());
            if (!r) break;
        }
    }
    if (receivers == 0) log().write(fmt::format("SendMessage {} has no receiver!", operation.text));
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
