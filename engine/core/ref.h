// Ref<T>: a handle onto a component, the world plus the component's slot and generation. Holding one
// keeps nothing alive; once the component (or its entity) is removed it reads as unset. Its bodies are in
// world_inl.h, as resolving needs the world.
#pragma once

#include "engine/core/entity.h"
#include "engine/core/handle.h"

namespace engine {

class World;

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
    World* world() const { return m_world; }

private:
    void assign(T* component);
    World* m_world = nullptr;
    ComponentId m_id;
};

} // namespace engine
