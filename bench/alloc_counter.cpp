#include "alloc_counter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#include <execinfo.h>
#include <unistd.h>

// glibc's own entry points: the C allocation functions below count and hand the call on, so what
// the libraries allocate (Bullet, Recast and Detour, the C++ runtime) is counted with the program's.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace {
std::atomic<std::uint64_t> g_allocations{0};
std::atomic<bool> g_tracing{false};
thread_local bool t_inTrace = false; // the unwinder's own allocations are not traced

void printBacktrace() {
    if (t_inTrace) return;
    t_inTrace = true;
    void* frames[48];
    const int n = backtrace(frames, 48);
    static const char kHead[] = "--- allocation\n";
    // Standard error is where a failure would be said: nowhere left to report one.
    [[maybe_unused]] const auto written = ::write(2, kHead, sizeof kHead - 1);
    backtrace_symbols_fd(frames + 1, n - 1, 2);
    t_inTrace = false;
}

void* allocate(std::size_t size) {
    if (void* p = std::malloc(size ? size : 1)) return p; // counted by malloc
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
} // namespace

std::uint64_t bench::allocationCount() {
    return g_allocations.load(std::memory_order_relaxed);
}
void bench::noteAllocation() {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_tracing.load(std::memory_order_relaxed)) printBacktrace();
}
void bench::traceAllocations(bool on) {
    static const bool asked = std::getenv("GAME_TRACE_ALLOCATIONS") != nullptr;
    if (!asked) return;
    if (on) { // the first backtrace loads the unwinder, which allocates: not inside the window
        t_inTrace = true;
        void* frame[1];
        backtrace(frame, 1);
        t_inTrace = false;
    }
    g_tracing.store(on, std::memory_order_relaxed);
}

extern "C" {
void* malloc(std::size_t size) {
    bench::noteAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    bench::noteAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    if (size != 0) bench::noteAllocation(); // a resize may move the block: counted as a new one
    return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    bench::noteAllocation();
    return __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    bench::noteAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    bench::noteAllocation();
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) {
    __libc_free(p);
}
}

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t a) {
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return allocateAligned(size, a);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
