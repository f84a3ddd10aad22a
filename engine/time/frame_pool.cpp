// Coroutine frames come from per-size free lists, so starting and ending sequences in a steady frame
// does not reach the heap once the pool has warmed up.
#include "engine/time/sequence.h"

#include <array>
#include <new>

namespace engine::detail {

namespace {
constexpr std::size_t kGranule = 64;
constexpr std::size_t kClasses = 32; // frames up to 2 KiB are pooled

struct FreeNode {
    FreeNode* next;
};

struct FramePool {
    std::array<FreeNode*, kClasses> heads{};
    ~FramePool() {
        for (FreeNode* head : heads)
            while (head) {
                FreeNode* next = head->next;
                ::operator delete(head);
                head = next;
            }
    }
};

thread_local FramePool t_pool;

std::size_t sizeClass(std::size_t size) {
    return (size + kGranule - 1) / kGranule;
}
} // namespace

void* allocateFrame(std::size_t size) {
    const std::size_t c = sizeClass(size);
    if (c >= kClasses) return ::operator new(size);
    if (FreeNode* node = t_pool.heads[c]) {
        t_pool.heads[c] = node->next;
        return node;
    }
    return ::operator new(c* kGranule);
}

void freeFrame(void* frame, std::size_t size) {
    const std::size_t c = sizeClass(size);
    if (c >= kClasses) {
        ::operator delete(frame);
        return;
    }
    auto* node = static_cast<FreeNode*>(frame);
    node->next = t_pool.heads[c];
    t_pool.heads[c] = node;
}

} // namespace engine::detail
