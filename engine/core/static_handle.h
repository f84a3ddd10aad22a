// A handle held in a static: a class-wide instance, the current hero. Statics outlive any one world, and
// a handle into a world that went away would read freed memory; this one forgets its target when its
// world goes, so it reads as unset, and the next world starts with nothing left over from the last.
// resetStaticHandles() clears every one at once, for tests that start "a new process" beside a live world.
//
//   static inline engine::StaticHandle<engine::Entity> currentPlayer;
//   static inline engine::StaticHandle<engine::Ref<LevelManager>> levelManager;
#pragma once

#include "engine/core/entity.h"
#include "engine/core/ref.h"

namespace engine {

class World;

// Every static handle of the process reads as unset after this.
void resetStaticHandles();

namespace detail {
// Calls forget(key) when the world goes away, unless dropped before.
void keepUntilWorldGoes(World& world, void* key, void (*forget)(void*));
void dropKeep(World& world, void* key);
// The process's list of static handles, for resetStaticHandles.
void enlist(void* key, void (*reset)(void*));
void delist(void* key);
} // namespace detail

template <class H>
class StaticHandle : public H {
public:
    StaticHandle() {
        detail::enlist(this, [](void* self) { static_cast<StaticHandle*>(self)->reset(); });
    }
    StaticHandle(const StaticHandle&) = delete;
    StaticHandle& operator=(const StaticHandle&) = delete;
    ~StaticHandle() {
        unbind();
        detail::delist(this);
    }

    StaticHandle& operator=(const H& handle) {
        unbind();
        H::operator=(handle);
        if (World* world = H::world()) {
            detail::keepUntilWorldGoes(*world, this, &forget);
            m_bound = world;
        }
        return *this;
    }
    void reset() { *this = H{}; }

private:
    static void forget(void* self) {
        auto& s = *static_cast<StaticHandle*>(self);
        s.H::operator=(H{});
        s.m_bound = nullptr;
    }
    void unbind() {
        if (m_bound) detail::dropKeep(*m_bound, this);
        m_bound = nullptr;
    }
    World* m_bound = nullptr;
};

} // namespace engine
