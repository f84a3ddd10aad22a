#include "heap_count.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstdlib>

namespace {
void* bulletAlloc(std::size_t size) {
    bench::noteAllocation();
    return std::malloc(size);
}
void bulletFree(void* p) {
    std::free(p);
}
} // namespace

void physbench::countBulletAllocations() {
    btAlignedAllocSetCustom(bulletAlloc, bulletFree);
}
