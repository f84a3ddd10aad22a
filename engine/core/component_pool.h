// Per-class component storage: stable slots in fixed-size chunks, with a generation per slot, and one
// update list per tick step so a step touches only the components of classes that tick in it.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/check.h"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace engine {

// Under the address sanitizer a destroyed component's slot is poisoned until it is reused, so a stale
// pointer to it faults where it is read instead of reading whatever comes next.
inline void poisonSlot([[maybe_unused]] void* slot, [[maybe_unused]] std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(slot, size);
#endif
}
inline void unpoisonSlot([[maybe_unused]] void* slot, [[maybe_unused]] std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(slot, size);
#endif
}

enum class Step : std::uint8_t { PhysicsTick, FrameTick, LateTick, Gui, Count };
inline constexpr std::size_t kStepCount = static_cast<std::size_t>(Step::Count);

template <class T>
concept HasPhysicsTick = requires(T& t) {
    t.onPhysicsTick();
}
|| requires(T& t, float dt) {
    t.onPhysicsTick(dt);
};
template <class T>
concept HasFrameTick = requires(T& t) {
    t.onFrameTick();
}
|| requires(T& t, float dt) {
    t.onFrameTick(dt);
};
template <class T>
concept HasLateTick = requires(T& t) {
    t.onLateTick();
}
|| requires(T& t, float dt) {
    t.onLateTick(dt);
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

// A step as a function on the base that calls T's, or null when T does not declare it. `call` is a
// captureless lambda whose return type names the step, so it is invocable only when T has it.
template <class T, class... Args>
constexpr auto stepOf(auto call) -> void (*)(Behaviour&, const Args&...) {
    if constexpr (std::is_invocable_v<decltype(call), T&, const Args&...>)
        return [](Behaviour& c, const Args&... args) { decltype(call){}(static_cast<T&>(c), args...); };
    else
        return nullptr;
}

// A member named as a step that the engine cannot call with the step's arguments. (A private one cannot
// be seen from here at all, which is why the steps are public.)
// clang-format off
template <class T>
concept MisdeclaredStep =
    (requires { &T::onCreate; } && !requires(T& t) { t.onCreate(); }) ||
    (requires { &T::onEnable; } && !requires(T& t) { t.onEnable(); }) ||
    (requires { &T::onDisable; } && !requires(T& t) { t.onDisable(); }) ||
    (requires { &T::onStart; } && !requires(T& t) { t.onStart(); }) ||
    (requires { &T::onRemove; } && !requires(T& t) { t.onRemove(); }) ||
    (requires { &T::onCollisionEnter; } && !requires(T& t, const Collision& e) { t.onCollisionEnter(e); }) ||
    (requires { &T::onCollisionExit; } && !requires(T& t, const Collision& e) { t.onCollisionExit(e); }) ||
    (requires { &T::onTriggerEnter; } && !requires(T& t, const TriggerContact& e) { t.onTriggerEnter(e); }) ||
    (requires { &T::onTriggerExit; } && !requires(T& t, const TriggerContact& e) { t.onTriggerExit(e); });
// clang-format on

template <class T>
constexpr ComponentHooks hooksOf() {
    static_assert(!MisdeclaredStep<T>, "a lifecycle step of this class has the wrong signature");
    return {
        .onCreate = stepOf<T>([](auto& t) -> decltype(t.onCreate()) { t.onCreate(); }),
        .onEnable = stepOf<T>([](auto& t) -> decltype(t.onEnable()) { t.onEnable(); }),
        .onDisable = stepOf<T>([](auto& t) -> decltype(t.onDisable()) { t.onDisable(); }),
        .onStart = stepOf<T>([](auto& t) -> decltype(t.onStart()) { t.onStart(); }),
        .onRemove = stepOf<T>([](auto& t) -> decltype(t.onRemove()) { t.onRemove(); }),
        .onCollisionEnter = stepOf<T, Collision>(
            [](auto& t, const auto& e) -> decltype(t.onCollisionEnter(e)) { t.onCollisionEnter(e); }),
        .onCollisionExit = stepOf<T, Collision>(
            [](auto& t, const auto& e) -> decltype(t.onCollisionExit(e)) { t.onCollisionExit(e); }),
        .onTriggerEnter = stepOf<T, TriggerContact>(
            [](auto& t, const auto& e) -> decltype(t.onTriggerEnter(e)) { t.onTriggerEnter(e); }),
        .onTriggerExit = stepOf<T, TriggerContact>(
            [](auto& t, const auto& e) -> decltype(t.onTriggerExit(e)) { t.onTriggerExit(e); }),
    };
}
template <class T>
inline constexpr ComponentHooks kHooks = hooksOf<T>();

// Lookups by a class that declares itself a Family also find its subclasses.
template <class T>
concept FamilyRoot = std::is_same_v<typename T::Family, T>; // unsatisfied, not an error, without one
template <class T>
std::uint32_t familyId() {
    if constexpr (requires { typename T::Family; }) {
        // A lookup by the Family returns this class as the Family: anything else would be read as the
        // wrong type.
        static_assert(std::is_base_of_v<typename T::Family, T>,
                      "a class's Family must be the class itself or one of its bases");
        static_assert(std::is_base_of_v<Behaviour, typename T::Family>, "a Family is a component class");
        return typeId<typename T::Family>();
    } else {
        return typeId<T>();
    }
}

// Whether C's member `get` names is another function than F's of that name (C declares its own, or a
// class between them does), when both have one.
template <class C, class F, class Get>
constexpr bool redeclares(Get) {
    if constexpr (requires {
                      Get{}.template operator()<C>();
                      Get{}.template operator()<F>();
                  })
        return !std::is_same_v<decltype(Get{}.template operator()<C>()),
                               decltype(Get{}.template operator()<F>())>;
    else
        return false;
}

// The first step of T's Family that T hides with its own, or empty. Steps are found by name, so such a
// step would silently switch the Family's off (its routine, its bookkeeping), where a subclass extends a
// Family through the Family's hooks (virtual functions) instead.
template <class T>
constexpr std::string_view hiddenFamilyStep() {
    if constexpr (requires { typename T::Family; }) {
        using F = typename T::Family;
        // clang-format off
        if (redeclares<T, F>([]<class C>() -> decltype(&C::onCreate) { return {}; })) return "onCreate";
        if (redeclares<T, F>([]<class C>() -> decltype(&C::onEnable) { return {}; })) return "onEnable";
        if (redeclares<T, F>([]<class C>() -> decltype(&C::onStart) { return {}; })) return "onStart";
        if (redeclares<T, F>([]<class C>() -> decltype(&C::onDisable) { return {}; })) return "onDisable";
        if (redeclares<T, F>([]<class C>() -> decltype(&C::onRemove) { return {}; })) return "onRemove";
        if (redeclares<T, F>([]<class C>() -> decltype(&C::onPhysicsTick) { return {}; })) return "onPhysicsTick";
        if (redeclares<T, F>([]<class C>() -> decltype(&C::onFrameTick) { return {}; })) return "onFrameTick";
        if (redeclares<T, F>([]<class C>() -> decltype(&C::onLateTick) { return {}; })) return "onLateTick";
        if (redeclares<T, F>([]<class C>() -> decltype(&C::onGui) { return {}; })) return "onGui";
        if (redeclares<T, F>([]<class C>() -> decltype(&C::onCollisionEnter) { return {}; })) return "onCollisionEnter";
        if (redeclares<T, F>([]<class C>() -> decltype(&C::onCollisionExit) { return {}; })) return "onCollisionExit";
        if (redeclares<T, F>([]<class C>() -> decltype(&C::onTriggerEnter) { return {}; })) return "onTriggerEnter";
        if (redeclares<T, F>([]<class C>() -> decltype(&C::onTriggerExit) { return {}; })) return "onTriggerExit";
        // clang-format on
    }
    return {};
}
// Whether a component answers a lookup by T.
template <class T>
bool isA(const Behaviour& c) {
    if constexpr (FamilyRoot<T>)
        return c.family() == typeId<T>();
    else
        return c.type() == typeId<T>();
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
    // Merges joiners and closes holes, first making room for `slots` entries; call before a pass,
    // never during one.
    void prepare(std::size_t slots);
    bool hasHoles() const { return m_holes != 0; }

    // Bumped whenever entries are dropped or reordered (not when they are only appended), so a pool can
    // keep what it worked out from the list and extend it as the list grows.
    std::uint64_t reshapes() const { return m_reshapes; }
    // The pass walks only the pointers; the creation numbers beside them keep the order.
    const std::vector<Behaviour*>& components() const { return m_components; }
    bool empty() const { return m_components.empty() && m_joining.empty(); }
    void reserve(std::size_t n) {
        m_components.reserve(n);
        m_seqs.reserve(n);
        m_joining.reserve(n);
        m_merge.reserve(n);
    }

private:
    std::vector<Behaviour*> m_components;
    std::vector<std::uint64_t> m_seqs;
    std::vector<Entry> m_joining;
    std::vector<Entry> m_merge;
    std::size_t m_holes = 0;
    std::uint64_t m_reshapes = 0;
};

class PoolBase {
public:
    explicit PoolBase(const ClassInfo& info) : m_info(info) {}
    virtual ~PoolBase() = default;

    const ClassInfo& info() const { return m_info; }
    // The class's operation bits, complete when the pool is made: a class is described as it registers.
    std::uint64_t operationBits() const;
    virtual std::uint32_t type() const = 0;
    virtual Behaviour* create(World& world, EntityId entity, std::uint64_t seq) = 0;
    virtual void destroy(std::uint32_t index) = 0; // runs the destructor and bumps the generation
    virtual void addFirstBlock(World& world) = 0;
    virtual Behaviour* resolve(std::uint32_t index, std::uint32_t generation) const = 0;
    virtual bool ticksIn(Step step) const = 0;
    virtual void run(Step step, float dt) = 0;
    virtual std::size_t liveCount() const = 0;
    // Every live component, in slot order (not creation order).
    virtual void forEach(void (*visit)(Behaviour&, void*), void* context) const = 0;

    void joinTicks(Behaviour* c);
    void leaveTicks(Behaviour* c);
    void prepare(Step step) { m_lists[static_cast<std::size_t>(step)].prepare(m_slotRoom); }
    bool stepEmpty(Step step) const { return m_lists[static_cast<std::size_t>(step)].empty(); }
    // Slots of the blocks so far, which the pool's lists have room for.
    std::size_t slotRoom() const { return m_slotRoom; }

protected:
    const ClassInfo& m_info;
    std::array<UpdateList, kStepCount> m_lists;
    std::size_t m_slotRoom = 0;
};

template <class T>
class ComponentPool final : public PoolBase {
public:
    using PoolBase::PoolBase;
    ~ComponentPool() override {
        for (std::uint32_t i = 0; i < m_slotCount; ++i)
            if (record(i).alive) destroy(i);
    }

    std::uint32_t type() const override { return typeId<T>(); }

    Behaviour* create(World& world, EntityId entity, std::uint64_t seq) override {
        std::uint32_t index;
        std::uint32_t generation = 0; // a new slot's record is raw memory until here
        if (!m_free.empty()) {
            index = m_free.back();
            m_free.pop_back();
            generation = record(index).id.generation;
        } else {
            index = m_slotCount++;
            if (blockOf(index) == m_blocks.size()) addBlock(world);
        }
        ComponentRecord& r = *new (&record(index)) ComponentRecord{};
        r.entity = entity;
        r.id = {typeId<T>(), index, generation};
        r.seq = seq;
        r.alive = true;
        unpoisonSlot(address(index), sizeof(T));
        T* component = new (address(index)) T();
        // The record is found from the component's address, which needs the base at its start.
        check(static_cast<void*>(static_cast<Behaviour*>(component)) == static_cast<void*>(component),
              "{}: Behaviour must be the first base, at the start of the object", typeName<T>());
        ++m_live;
        return component;
    }

    // Taken when the world learns of the class, so the first copy spawned in play allocates nothing;
    // its slots' memory is only touched as they are used. No pass can be walking an empty pool's
    // lists, so they get their room at once.
    void addFirstBlock(World& world) override {
        if (!m_blocks.empty()) return;
        addBlock(world);
        for (std::size_t s = 0; s < kStepCount; ++s) {
            if (!ticksIn(static_cast<Step>(s))) continue;
            m_lists[s].reserve(m_slotRoom);
            m_runs[s].runs.reserve(m_slotRoom + kAhead);
        }
    }

    void destroy(std::uint32_t index) override {
        ComponentRecord& r = record(index);
        check(r.alive, "{} #{} destroyed twice", typeName<T>(), index);
        object(index)->~T();
        poisonSlot(address(index), sizeof(T));
        r.alive = false;
        ++r.id.generation;
        m_free.push_back(index);
        --m_live;
    }

    Behaviour* resolve(std::uint32_t index, std::uint32_t generation) const override {
        return get(index, generation);
    }

    T* get(std::uint32_t index, std::uint32_t generation) const {
        if (index >= m_slotCount) return nullptr;
        const ComponentRecord& r = record(index);
        return r.alive && r.id.generation == generation ? object(index) : nullptr;
    }

    bool ticksIn(Step step) const override { return engine::ticksIn<T>(step); }

    void run(Step step, float dt) override {
        switch (step) {
        case Step::PhysicsTick:
            if constexpr (HasPhysicsTick<T>)
                each(step, [dt](T& c) {
                    if constexpr (requires { c.onPhysicsTick(dt); })
                        c.onPhysicsTick(dt);
                    else
                        c.onPhysicsTick();
                });
            break;
        case Step::FrameTick:
            if constexpr (HasFrameTick<T>)
                each(step, [dt](T& c) {
                    if constexpr (requires { c.onFrameTick(dt); })
                        c.onFrameTick(dt);
                    else
                        c.onFrameTick();
                });
            break;
        case Step::LateTick:
            if constexpr (HasLateTick<T>)
                each(step, [dt](T& c) {
                    if constexpr (requires { c.onLateTick(dt); })
                        c.onLateTick(dt);
                    else
                        c.onLateTick();
                });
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
        for (std::uint32_t i = 0; i < m_slotCount; ++i)
            if (record(i).alive) visit(*object(i), context);
    }

private:
    // Slots sit in blocks of one aligned span each, so a class with many components is walked in long
    // runs, and blocks never move, so neither do their slots. Records sit apart from the components, so a
    // pass does not stream them. Memory is only touched as slots are used: a class with a few components
    // costs a page or two, not a block.
    static constexpr std::size_t kHead = std::max<std::size_t>(64, alignof(T)); // head, rounded to a line
    static_assert(sizeof(ComponentBlock) <= kHead);
    // Every component must start inside the aligned span for the head to be found from it.
    // Tiny classes are capped so their records stay a modest array.
    static constexpr std::uint32_t kBlockSlots = static_cast<std::uint32_t>(
        std::clamp<std::size_t>((kComponentBlockAlign - kHead) / sizeof(T), 1, 4096));
    static std::uint32_t blockOf(std::uint32_t index) { return index / kBlockSlots; }
    static std::uint32_t blockStart(std::size_t block) {
        return static_cast<std::uint32_t>(block) * kBlockSlots;
    }

    struct FreeBlock {
        void operator()(ComponentBlock* head) const {
            head->~ComponentBlock();
            ::operator delete (head, std::align_val_t{kComponentBlockAlign});
        }
    };
    struct FreeRecords {
        // Records are made as their slots are first used, and need no destructor.
        static_assert(std::is_trivially_destructible_v<ComponentRecord>);
        void operator()(ComponentRecord* records) const { ::operator delete(records); }
    };
    struct Block {
        std::unique_ptr<ComponentBlock, FreeBlock> head;
        std::unique_ptr<ComponentRecord, FreeRecords> records;
        std::byte* objects() const { return reinterpret_cast<std::byte*>(head.get()) + kHead; }
    };

    void addBlock(World& world) {
        void* memory =
            ::operator new (kHead + kBlockSlots * sizeof(T), std::align_val_t{kComponentBlockAlign});
        Block block{std::unique_ptr<ComponentBlock, FreeBlock>(new (memory) ComponentBlock{}),
                    std::unique_ptr<ComponentRecord, FreeRecords>(static_cast<ComponentRecord*>(
                        ::operator new(kBlockSlots * sizeof(ComponentRecord))))};
        block.head->world = &world;
        block.head->info = &m_info;
        block.head->hooks = &kHooks<T>;
        block.head->type = typeId<T>();
        block.head->family = familyId<T>();
        block.head->records = block.records.get();
        block.head->objects = block.objects();
        block.head->inverseSize = ((std::uint64_t{1} << 32) + sizeof(T) - 1) / sizeof(T);
        block.head->operationBits = operationBits();
        // Slots not yet used are poisoned too: the sanitizer tracks 8-byte granules, so a small
        // component's slot can only be poisoned once its neighbours in the granule are.
        poisonSlot(block.objects(), kBlockSlots * sizeof(T));
        m_blocks.push_back(std::move(block));
        reserveForSlots(blockStart(m_blocks.size()));
    }

    // The free list, the step lists and their runs get room for every slot with each block, so the
    // count of live components reaching a new high in play (a salvo, a wave of effects) grows nothing.
    // The lists and runs catch up before their next pass, as a pass may be walking them now.
    void reserveForSlots(std::size_t slots) {
        m_slotRoom = slots;
        m_free.reserve(slots);
    }

    // A stretch of the update list whose components sit in consecutive slots: the pass walks their
    // storage as a plain array. A list of components created together is a few long runs, whatever sits
    // disabled or inactive between them, and a scattered one is many runs of one.
    struct Run {
        std::byte* first;
        std::uint32_t count;
        std::uint32_t entry; // index in the update list of the first
    };
    static constexpr std::size_t kAhead = 16; // runs fetched ahead: scattered slots miss the cache
    struct Runs {
        std::vector<Run> runs; // followed by kAhead empty runs, so the fetch ahead needs no bounds check
        std::size_t count = 0;
        std::size_t entries = 0; // update-list entries covered
        std::uint64_t reshapes = 0;
    };

    // Brings the runs up to date with the list: extended when the list only grew (most changes append),
    // rebuilt when entries left or were reordered. Outside a pass only, as the list itself. Kept out of
    // the pass so the pass stays a tight loop.
    [[gnu::noinline]] void refreshRuns(Runs& r, const UpdateList& list) {
        const auto& components = list.components();
        if (r.reshapes != list.reshapes() || r.entries > components.size()) {
            r.count = 0;
            r.entries = 0;
            r.reshapes = list.reshapes();
        }
        if (r.entries == components.size()) return;
        r.runs.reserve(m_slotRoom + kAhead); // no more runs than slots
        r.runs.resize(r.count);
        for (std::size_t i = r.entries; i < components.size(); ++i) {
            // A hole (a component that left during an earlier class's pass of this step) is a run of
            // its own, which the pass skips.
            auto* c = reinterpret_cast<std::byte*>(static_cast<T*>(components[i]));
            if (!r.runs.empty() && r.runs.back().first + r.runs.back().count * sizeof(T) == c)
                ++r.runs.back().count; // slots never straddle blocks: a block's head lies between
            else
                r.runs.push_back({c, 1, static_cast<std::uint32_t>(i)});
        }
        r.count = r.runs.size();
        r.entries = components.size();
        r.runs.resize(r.count + kAhead, Run{r.runs.back().first, 0, 0});
    }

    template <class F>
    void each(Step step, F&& f) {
        UpdateList& list = m_lists[static_cast<std::size_t>(step)];
        Runs& r = m_runs[static_cast<std::size_t>(step)];
        if (r.reshapes != list.reshapes() || r.entries != list.components().size()) refreshRuns(r, list);
        // Indexing, not iterators: the list never changes during a pass, only holes appear, and only
        // from components leaving during it. One call of f, so the tick is inlined into one loop.
        const auto& components = list.components();
        const Run* runs = r.runs.data();
        for (std::size_t i = 0; i < r.count; ++i) {
            __builtin_prefetch(runs[i + kAhead].first);
            const Run run = runs[i];
            for (std::uint32_t k = 0; k < run.count; ++k) {
                if (list.hasHoles() && !components[run.entry + k]) continue;
                f(*std::launder(reinterpret_cast<T*>(run.first + k * sizeof(T))));
            }
        }
    }

    ComponentRecord& record(std::uint32_t index) const {
        const std::uint32_t block = blockOf(index);
        return m_blocks[block].records.get()[index - blockStart(block)];
    }
    std::byte* address(std::uint32_t index) const {
        const std::uint32_t block = blockOf(index);
        return m_blocks[block].objects() + (index - blockStart(block)) * sizeof(T);
    }
    T* object(std::size_t index) const {
        return std::launder(reinterpret_cast<T*>(address(static_cast<std::uint32_t>(index))));
    }

    std::vector<Block> m_blocks;
    std::array<Runs, kStepCount> m_runs;
    std::vector<std::uint32_t> m_free;
    std::uint32_t m_slotCount = 0;
    std::size_t m_live = 0;
};

} // namespace engine
