// Counts heap allocations made by this program, so a benchmark can show a steady frame makes none.
// Allocators of other libraries (Bullet's) report theirs with noteAllocation().
#pragma once

#include <cstdint>

namespace bench {
std::uint64_t allocationCount();
void noteAllocation();
} // namespace bench
