// A list of at most N values held in place, for component fields whose lists are short (a round's target
// tags): a fresh component's default costs no heap block, so spawning one allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <utility>

namespace engine {

template <class T, std::size_t N>
class SmallList {
public:
    static constexpr std::size_t kCapacity = N;

    SmallList() = default;
    SmallList(std::initializer_list<T> values) {
        for (const T& v : values)
            push_back(v);
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](std::size_t i) { return m_items[i]; }
    const T& operator[](std::size_t i) const { return m_items[i]; }
    T* begin() { return m_items.data(); }
    T* end() { return m_items.data() + m_size; }
    const T* begin() const { return m_items.data(); }
    const T* end() const { return m_items.data() + m_size; }

    // False, and the list unchanged, when it is full.
    bool push_back(T value) {
        if (m_size == N) return false;
        m_items[m_size++] = std::move(value);
        return true;
    }
    void clear() { m_size = 0; } // the values past the size keep their storage for the next ones

    friend bool operator==(const SmallList& a, const SmallList& b) {
        if (a.m_size != b.m_size) return false;
        for (std::size_t i = 0; i < a.m_size; ++i)
            if (!(a.m_items[i] == b.m_items[i])) return false;
        return true;
    }

private:
    std::array<T, N> m_items{};
    std::size_t m_size = 0;
};

} // namespace engine
