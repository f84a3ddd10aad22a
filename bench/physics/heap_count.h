// Bullet's own allocations counted with the program's, so a benchmark can show that a steady physics
// step makes none.
#pragma once

#include "alloc_counter.h"

namespace physbench {
inline std::uint64_t heapAllocations() {
    return bench::allocationCount();
}
void countBulletAllocations(); // call before any Bullet object exists
} // namespace physbench
