// Heap allocations made by this program (global operator new and Bullet's allocator), so a benchmark
// can show that a steady physics step makes none.
#pragma once

#include <cstdint>

namespace physbench {
std::uint64_t heapAllocations();
void countBulletAllocations(); // call before any Bullet object exists
} // namespace physbench
