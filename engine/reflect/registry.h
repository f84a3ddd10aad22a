// The catalogue of component classes a world can hold, registered once at start-up (no static
// registration tricks): the engine's own, then the kits', then the game's.
#pragma once

#include "engine/core/check.h"
#include "engine/core/component_pool.h"
#include "engine/core/execution_order.h"
#include "engine/reflect/class_info.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

template <class T>
class Describe;

// Satisfied when T::describe(d) compiles; add() registers a class without it, just with no
// description step.
template <class T>
concept Describable = requires(Describe<T>& d) {
    T::describe(d);
};

class ClassRegistry {
public:
    // `order`: execution order of the class in every step, one of engine/core/execution_order.h (lower
    // first; ties by class name).
    template <class T>
    ClassInfo& add(std::string name, int order = engine::order::kDefault);

    const ClassInfo* find(std::string_view name) const;
    // Type ids index the table directly; an id past its end, or in a gap left by resizing, gives
    // null.
    const ClassInfo* byType(std::uint32_t type) const {
        return type < m_byType.size() ? m_byType[type] : nullptr;
    }
    template <class T>
    const ClassInfo* of() const {
        return byType(typeId<T>());
    }
    // Rebuilt by each registration, so iterators into it do not survive an add().
    const std::vector<const ClassInfo*>& ordered() const { return m_ordered; }
    std::size_t size() const { return m_classes.size(); }

private:
    void index(ClassInfo& info);

    // Owns the classes. The unique_ptr keeps each ClassInfo at a fixed address while the vector
    // grows, so the pointer tables below and the references add() returned stay valid.
    std::vector<std::unique_ptr<ClassInfo>> m_classes;
    std::vector<const ClassInfo*> m_byType;
    std::vector<const ClassInfo*> m_ordered;
};

} // namespace engine

#include "engine/reflect/describe.h"

namespace engine {

template <class T>
ClassInfo& ClassRegistry::add(std::string name, int order) {
    static_assert(std::is_base_of_v<Behaviour, T>, "components derive from Behaviour");
    // Decided at compile time: the branch is instantiated only when a hidden step was found, so
    // other classes need no Family type.
    if constexpr (constexpr std::string_view hidden = hiddenFamilyStep<T>(); !hidden.empty()) {
        using F = typename T::Family;
        // Null when the Family is not registered yet; the message then uses its type name.
        const ClassInfo* family = of<F>();
        check(false,
              "{} ({}) declares {}, which hides the {} of its Family {}: that step would no longer run. "
              "Extend the Family through its hooks (virtual functions) instead.",
              name, typeName<T>(), hidden, hidden, family ? family->name : std::string(typeName<F>()));
    }
    // Must come before the move below, while name still holds its text.
    check(find(name) == nullptr, "two component classes registered as {}: {} and the earlier one", name,
          typeName<T>());
    auto info = std::make_unique<ClassInfo>();
    info->name = std::move(name);
    info->type = typeId<T>();
    info->order = order;
    // T is fixed inside the lambda, so code holding just a ClassInfo can still create the matching
    // typed pool.
    info->makePool = [](const ClassInfo& i) -> std::unique_ptr<PoolBase> {
        return std::make_unique<ComponentPool<T>>(i);
    };
    if constexpr (Describable<T>) {
        Describe<T> d(*info);
        T::describe(d);
    }
    // Taken before the move leaves info null; the object itself stays where it is.
    ClassInfo& ref = *info;
    m_classes.push_back(std::move(info));
    index(ref);
    return ref;
}

} // namespace engine
