// Timed sequences: C++20 coroutines a component starts, resumed by the engine between frame ticks.
//
//   Sequence LevelManager::ShowResult() {
//       co_await wait(2.f);                   // two seconds of game time (stands still at time scale 0)
//       co_await nextFrame();
//       co_await waitUntil([this] { return ready; });
//   }
//   startSequence(ShowResult());
//
// Frames come from a recycling pool and the waits are plain values, so a steady frame allocates nothing.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

namespace engine {

struct SequenceId {
    std::uint32_t index = 0xFFFFFFFFu;
    std::uint32_t generation = 0;
    friend bool operator==(const SequenceId&, const SequenceId&) = default;
};

namespace detail {
void* allocateFrame(std::size_t size);
void freeFrame(void* frame, std::size_t size);
} // namespace detail

enum class WaitKind : std::uint8_t { None, GameTime, RealTime, Frame, Condition };

// What a suspended sequence waits for; read by the scheduler.
struct WaitState {
    WaitKind kind = WaitKind::None;
    double seconds = 0.0; // GameTime / RealTime: how long, stamped into `until` on suspension
    std::int64_t untilNs = 0;
    bool (*condition)(const void*) = nullptr;
    const void* conditionState = nullptr;
};

class Sequence {
public:
    struct promise_type {
        WaitState wait;
        bool stamped = false; // the scheduler has turned `seconds` into an absolute time

        static void* operator new(std::size_t size) { return detail::allocateFrame(size); }
        static void operator delete(void* frame, std::size_t size) { detail::freeFrame(frame, size); }

        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle handle) : m_handle(handle) {}
    Sequence(Sequence&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    ~Sequence() { reset(); }

    Handle release() { return std::exchange(m_handle, {}); }

private:
    void reset() {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

namespace detail {
struct WaitAwaiter {
    WaitKind kind;
    double seconds;
    bool await_ready() const noexcept { return false; }
    // Field by field: copying a whole WaitState built a moment ago stalls on the narrower stores that
    // built it.
    void await_suspend(Sequence::Handle h) noexcept {
        WaitState& w = h.promise().wait;
        w.kind = kind;
        w.seconds = seconds;
        h.promise().stamped = false;
    }
    void await_resume() const noexcept {}
};

template <class Predicate>
struct ConditionAwaiter {
    // GCC 12 can destroy a co_await operand's temporary twice; a predicate that owns nothing (captures
    // pointers and values such as `this`) is safe, one holding a shared_ptr is not.
    static_assert(std::is_trivially_destructible_v<Predicate>,
                  "waitUntil takes a predicate that owns nothing; capture pointers, not owning handles");
    Predicate predicate;
    bool await_ready() { return predicate(); }
    void await_suspend(Sequence::Handle h) noexcept {
        WaitState& w = h.promise().wait;
        w = {};
        w.kind = WaitKind::Condition;
        w.condition = [](const void* self) {
            return static_cast<bool>(static_cast<const ConditionAwaiter*>(self)->predicate());
        };
        w.conditionState = this;
        h.promise().stamped = true;
    }
    void await_resume() const noexcept {}
};
} // namespace detail

// Waits `seconds` of scaled game time; never resumes in the frame it was started in.
inline detail::WaitAwaiter wait(double seconds) {
    return {WaitKind::GameTime, seconds};
}
// Waits `seconds` of unscaled real time (runs while the game is paused).
inline detail::WaitAwaiter waitRealtime(double seconds) {
    return {WaitKind::RealTime, seconds};
}
inline detail::WaitAwaiter nextFrame() {
    return {WaitKind::Frame, 0.0};
}
// Waits until the predicate holds, checked once per frame between frame ticks.
template <class Predicate>
detail::ConditionAwaiter<Predicate> waitUntil(Predicate predicate) {
    return {std::move(predicate)};
}

} // namespace engine
