// Template bodies of World, Entity, Behaviour and Ref that need the full World.
#pragma once

#include "engine/core/check.h"
#include "engine/core/world.h"

#include <algorithm>

namespace engine {

// Inline: every transform read and component lookup starts here, many times per agent per frame.
inline World::EntityRecord* World::record(EntityId id) {
    // An index past the table means no entity. The slot's generation must match too: an id with
    // index 5 and generation 2 gives null once slot 5 is at generation 3, so a stale id does not
    // reach the slot's next occupant.
    if (id.index >= m_entities.size()) return nullptr;
    EntityRecord& r = m_entities[id.index];
    return r.alive && r.generation == id.generation ? &r : nullptr;
}

inline const World::EntityRecord* World::record(EntityId id) const {
    // The non-const overload changes nothing, so both share one lookup and the result turns const
    // again on return.
    return const_cast<World*>(this)->record(id);
}

inline bool World::alive(EntityId id) const {
    return record(id) != nullptr;
}

template <class T>
PoolBase* World::findPool() {
    const std::uint32_t type = typeId<T>();
    // A type beyond the table or with an empty slot gets one ensurePools() before the lookup. The
    // bounds test is then repeated, because the table may still have no pool for T; the caller
    // sees null.
    if (type >= m_pools.size() || !m_pools[type]) ensurePools();
    return type < m_pools.size() ? m_pools[type].get() : nullptr;
}

template <class T>
ComponentPool<T>& World::pool() {
    PoolBase* found = findPool<T>();
    // Must come before the cast, which dereferences found.
    check(found != nullptr, "{} is not a registered component class: register it at start-up", typeName<T>());
    return static_cast<ComponentPool<T>&>(*found);
}

template <class T>
T& World::addComponent(Entity entity) {
    PoolBase* found = findPool<T>();
    check(found != nullptr, "{}: {} is not a registered component class: register it at start-up",
          pathOf(entity), typeName<T>());
    // The untyped overload does the work from the pool's class info and may return null, hence the
    // second check before the cast.
    Behaviour* added = addComponent(entity, found->info());
    check(added != nullptr, "{} could not be added to entity #{} (it is gone, or the log says why)",
          found->info().name, entity.id().index);
    return static_cast<T&>(*added);
}

template <class T>
T* World::findFirst() const {
    T* best = nullptr;
    std::uint64_t bestSeq = 0;
    for (const EntityRecord& r : m_entities) {
        // The lowest seq wins, wherever its slot lies. With seqs 7, 3, 9 in slot order, 7 is
        // taken, 3 replaces it and 9 is skipped without a look at its components.
        if (!r.alive || !r.activeInHierarchy || (best && r.seq > bestSeq)) continue;
        for (Behaviour* c : r.components)
            if (isA<T>(*c)) {
                best = static_cast<T*>(c);
                bestSeq = r.seq;
                // One match is enough: the first in component order stands for the entity.
                break;
            }
    }
    return best;
}

template <class T>
void World::findAll(std::vector<T*>& out, bool includeInactive) const {
    out.clear();
    std::vector<std::pair<std::uint64_t, T*>> found;
    for (const EntityRecord& r : m_entities) {
        // Staged entities stay out even when inactive ones are asked for.
        if (!r.alive || r.staged || (!includeInactive && !r.activeInHierarchy)) continue;
        for (Behaviour* c : r.components)
            if (isA<T>(*c)) found.emplace_back(c->creationSeq(), static_cast<T*>(c));
    }
    // Sorting by creation order makes the result independent of which slots the entities occupy.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [seq, t] : found)
        out.push_back(t);
}

template <class T>
T* Entity::getComponent() const {
    // A handle without a world and one whose entity is gone both end as null here.
    const World::EntityRecord* r = m_world ? m_world->record(m_id) : nullptr;
    if (!r) return nullptr;
    for (Behaviour* c : r->components)
        if (isA<T>(*c)) return static_cast<T*>(c);
    return nullptr;
}

template <class... T>
std::tuple<T*...> Entity::getComponentsOf() const {
    // Value-initialised, so what is not found stays null. One pass over the components fills every
    // slot; std::get by type compiles only if no type is asked for twice.
    std::tuple<T*...> found{};
    const World::EntityRecord* r = m_world ? m_world->record(m_id) : nullptr;
    if (!r) return found;
    const auto take = [&found]<class U>(Behaviour* c) {
        U*& slot = std::get<U*>(found);
        // The first match keeps the slot. A component that is both of two requested classes, say a
        // base and its derived class, fills both slots.
        if (!slot && isA<U>(*c)) slot = static_cast<U*>(c);
    };
    for (Behaviour* c : r->components)
        (take.template operator()<T>(c), ...);
    return found;
}

template <class T>
T* Entity::getComponentInChildren(bool includeInactive) const {
    // An inactive entity ends the search for its whole subtree, unless includeInactive is set.
    if (!valid() || (!includeInactive && !activeInHierarchy())) return nullptr;
    if (T* own = getComponent<T>()) return own;
    const World::EntityRecord* r = m_world->record(m_id);
    // Depth first: a child's whole subtree is searched before the next child.
    for (const EntityId child : r->children)
        if (T* found = Entity(m_world, child).getComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
}

template <class T>
void Entity::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    // Appends without clearing, unlike findAll, because the recursion below shares the same
    // vector. Callers that reuse one clear it themselves.
    if (!valid() || (!includeInactive && !activeInHierarchy())) return;
    const World::EntityRecord* r = m_world->record(m_id);
    for (Behaviour* c : r->components)
        if (isA<T>(*c)) out.push_back(static_cast<T*>(c));
    for (const EntityId child : r->children)
        Entity(m_world, child).getComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* Entity::getComponentInParent() const {
    // Starts at the entity itself and climbs until a handle tests false. Inactive entities are
    // searched as well.
    for (Entity e = *this; e; e = e.transform().parent())
        if (T* found = e.getComponent<T>()) return found;
    return nullptr;
}

template <class T>
T& Entity::addComponent() const {
    // Needs a handle that has a world; m_world is used here without a test.
    return m_world->addComponent<T>(*this);
}

template <class T>
T* Ref<T>::get() const {
    if (!m_world) return nullptr;
    // Resolves the id on each call instead of keeping a pointer. The cast relies on assign(),
    // which takes only a T*.
    return static_cast<T*>(m_world->resolve(m_id));
}

template <class T>
Entity Ref<T>::entity() const {
    const T* c = get();
    return c ? c->entity() : Entity{};
}

template <class T>
void Ref<T>::assign(T* component) {
    if (!component) return;
    const Behaviour& b = *component;
    m_world = &b.world();
    m_id = b.id();
}

} // namespace engine
