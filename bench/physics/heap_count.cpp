/*
 * Routes Bullet's aligned allocator through plain malloc and free, so that its allocations enter
 * the benchmarks' count.
 */
#include "heap_count.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstdlib>

namespace {
void* bulletAlloc(std::size_t size) {
    return std::malloc(size); // counted by the program's malloc
}
void bulletFree(void* p) {
    std::free(p);
}
} // namespace

void physbench::countBulletAllocations() {
    btAlignedAllocSetCustom(bulletAlloc, bulletFree);
}
