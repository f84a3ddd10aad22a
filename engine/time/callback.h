// A parameterless operation of a component, stored inline (no heap) so timers can keep thousands of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace engine {

class Behaviour;

class Callback {
public:
    using Thunk = void (*)(Behaviour&, const std::byte*);

    // The member pointer goes into the storage as bytes, and the captureless lambda, a separate
    // one for each T, knows the type needed to read them back. The component called later must
    // really be a T, as the static_cast does not check.
    template <class T>
    static Callback of(void (T::*operation)()) {
        static_assert(sizeof(operation) <= kStorage, "member function pointer too large");
        Callback c;
        std::memcpy(c.m_storage.data(), &operation, sizeof(operation));
        c.m_thunk = [](Behaviour& self, const std::byte* storage) {
            void (T::*op)() = nullptr;
            std::memcpy(&op, storage, sizeof(op));
            (static_cast<T&>(self).*op)();
        };
        return c;
    }
    static Callback fromThunk(Thunk thunk, const void* data, std::size_t size) {
        Callback c;
        c.m_thunk = thunk;
        std::memcpy(c.m_storage.data(), data, size < kStorage ? size : kStorage);
        return c;
    }

    // Calls the thunk unchecked, so test a callback that may be empty with bool first.
    void operator()(Behaviour& self) const { m_thunk(self, m_storage.data()); }
    explicit operator bool() const { return m_thunk != nullptr; }

private:
    // 16 bytes with 8-byte pointers; `of` refuses to compile for a larger member pointer.
    static constexpr std::size_t kStorage = 2 * sizeof(void*);
    Thunk m_thunk = nullptr;
    alignas(void*) std::array<std::byte, kStorage> m_storage{};
};

} // namespace engine
