// Per-class component storage: stable slots in fixed-size chunks, with a generation per slot, and one
// update list per tick step so a step touches only the components of classes that tick in it.
#pragma once

#include "engine/core/behaviour.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <concepts>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace engine {

class ClassInfo;

enum class Step : std::uint8_t { PhysicsTick, FrameTick, LateTick, Gui, Count };
inline constexpr std::size_t kStepCount = static_cast<std::size_t>(Step::Count);

template <class T>
concept HasPhysicsTick = requires(T& t) {
    t.onPhysicsTick();
};
template <class T>
concept HasFrameTick = requires(T& t) {
    t.onFrameTick();
};
template <class T>
concept HasLateTick = requires(T& t) {
    t.onLateTick();
};
template <class T>
concept HasGui = requires(T& t) {
    t.onGui();
};

template <class T>
constexpr bool ticksIn(Step step) {
    switch (step) {
    case Step::PhysicsTick:
        return HasPhysicsTick<T>;
    case Step::FrameTick:
        return HasFrameTick<T>;
    case Step::LateTick:
        return HasLateTick<T>;
    case Step::Gui:
        return HasGui<T>;
    case Step::Count:
        break;
    }
    return false;
}

// Components on a step, kept in creation order. Leaving marks a hole so a pass in progress is safe;
// joining waits in a side list until the next pass begins.
class UpdateList {
public:
    struct Entry {
        std::uint64_t seq;
        Behaviour* component;
    };

    void join(Behaviour* c) { m_joining.push_back({c->creationSeq(), c}); }
    void leave(Behaviour* c);
    void prepare(); // merge joiners and close holes; call before a pass, never during one
    // The pass walks only the pointers; the creation numbers beside them keep the order.
    const std::vector<Behaviour*>& components() const { return m_components; }
    bool empty() const { return m_components.empty() && m_joining.empty(); }
    void reserve(std::size_t n) {
        m_components.reserve(n);
        m_seqs.reserve(n);
    }

private:
    std::vector<Behaviour*> m_components;
    std::vector<std::uint64_t> m_seqs;
    std::vector<Entry> m_joining;
    std::size_t m_holes = 0;
};

class PoolBase {
public:
    explicit PoolBase(const ClassInfo& info) : m_info(info) {}
    virtual ~PoolBase() = default;

    const ClassInfo& info() const { return m_info; }
    virtual std::uint32_t type() const = 0;
    virtual Behaviour* create(World& world, EntityId entity, std::uint64_t seq) = 0;
    virtual void destroy(std::uint32_t index) = 0; // runs the destructor and bumps the generation
    virtual Behaviour* resolve(std::uint32_t index, std::uint32_t generation) const = 0;
    virtual bool ticksIn(Step step) const = 0;
    virtual void run(Step step) = 0;
    virtual std::size_t liveCount() const = 0;
    // Every live component, in slot order (not creation order).
    virtual void forEach(void (*visit)(Behaviour&, void*), void* context) const = 0;

    void joinTicks(Behaviour* c);
    void leaveTicks(Behaviour* c);
    void prepare(Step step) { m_lists[static_cast<std::size_t>(step)].prepare(); }
    bool stepEmpty(Step step) const { return m_lists[static_cast<std::size_t>(step)].empty(); }

protected:
    const ClassInfo& m_info;
    std::array<UpdateList, kStepCount> m_lists;
};

template <class T>
class ComponentPool final : public PoolBase {
public:
    using PoolBase::PoolBase;
    ~ComponentPool() override {
        for (std::uint32_t i = 0; i < m_slotCount; ++i)
            if (slot(i).alive) destroy(i);
    }

    std::uint32_t type() const override { return typeId<T>(); }

    Behaviour* create(World& world, EntityId entity, std::uint64_t seq) override {
        std::uint32_t index;
        if (!m_free.empty()) {
            index = m_free.back();
            m_free.pop_back();
        } else {
            if (m_slotCount % kChunk == 0) m_chunks.push_back(std::make_unique<Slot[]>(kChunk));
            index = m_slotCount++;
        }
        Slot& s = slot(index);
        T* component = new (s.storage) T();
        s.alive = true;
        Behaviour& b = *component;
        b.m_world = &world;
        b.m_entity = entity;
        b.m_id = {typeId<T>(), index, s.generation};
        b.m_seq = seq;
        ++m_live;
        return component;
    }

    void destroy(std::uint32_t index) override {
        Slot& s = slot(index);
        assert(s.alive);
        object(s)->~T();
        s.alive = false;
        ++s.generation;
        m_free.push_back(index);
        --m_live;
    }

    Behaviour* resolve(std::uint32_t index, std::uint32_t generation) const override {
        return get(index, generation);
    }

    T* get(std::uint32_t index, std::uint32_t generation) const {
        if (index >= m_slotCount) return nullptr;
        Slot& s = slot(index);
        return s.alive && s.generation == generation ? object(s) : nullptr;
    }

    bool ticksIn(Step step) const override { return engine::ticksIn<T>(step); }

    void run(Step step) override {
        switch (step) {
        case Step::PhysicsTick:
            if constexpr (HasPhysicsTick<T>) each(step, [](T& c) { c.onPhysicsTick(); });
            break;
        case Step::FrameTick:
            if constexpr (HasFrameTick<T>) each(step, [](T& c) { c.onFrameTick(); });
            break;
        case Step::LateTick:
            if constexpr (HasLateTick<T>) each(step, [](T& c) { c.onLateTick(); });
            break;
        case Step::Gui:
            if constexpr (HasGui<T>) each(step, [](T& c) { c.onGui(); });
            break;
        case Step::Count:
            break;
        }
    }

    std::size_t liveCount() const override { return m_live; }

    void forEach(void (*visit)(Behaviour&, void*), void* context) const override {
        for (std::uint32_t i = 0; i < m_slotCount; ++i) {
            Slot& s = slot(i);
            if (s.alive) visit(*object(s), context);
        }
    }

private:
    static constexpr std::uint32_t kChunk = 256;
    struct Slot {
        alignas(T) std::byte storage[sizeof(T)];
        std::uint32_t generation = 0;
        bool alive = false;
    };

    template <class F>
    void each(Step step, F&& f) {
        const auto& components = m_lists[static_cast<std::size_t>(step)].components();
        // Indexing, not iterators: the list itself never changes during a pass, only holes appear.
        constexpr std::size_t kAhead = 8; // slots are spread over chunks: fetch a few ahead
        for (std::size_t i = 0, n = components.size(); i < n; ++i) {
            if (i + kAhead < n) __builtin_prefetch(components[i + kAhead]);
            if (Behaviour* c = components[i]) f(static_cast<T&>(*c));
        }
    }

    Slot& slot(std::uint32_t index) const { return m_chunks[index / kChunk][index % kChunk]; }
    static T* object(Slot& s) { return std::launder(reinterpret_cast<T*>(s.storage)); }

    std::vector<std::unique_ptr<Slot[]>> m_chunks;
    std::vector<std::uint32_t> m_free;
    std::uint32_t m_slotCount = 0;
    std::size_t m_live = 0;
};

// A reference to a component that reads as unset once the component (or its entity) is removed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* component) { assign(component); }

    T* get() const;
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    Entity entity() const;

private:
    void assign(T* component);
    World* m_world = nullptr;
    ComponentId m_id;
};

} // namespace engine
