// Heap allocations counted for the physics benchmarks: malloc and its kin are counted with operator
// new, so Bullet's own (through its pool) are in the count too.
#pragma once

#include "alloc_counter.h"

namespace physbench {
inline std::uint64_t heapAllocations() {
    return bench::allocationCount();
}
} // namespace physbench
