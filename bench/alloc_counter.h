// Counts heap allocations made by this program, so a benchmark can show a steady frame makes none.
// malloc, calloc, realloc and the aligned forms are counted as well as operator new, so the
// libraries that allocate through the C heap (Bullet, Recast and Detour) are counted too.
#pragma once

#include <cstdint>

namespace bench {
std::uint64_t allocationCount();
void noteAllocation();
} // namespace bench
