// Counts heap allocations made by this program, so a benchmark can show a steady frame makes none.
// malloc, calloc, realloc and the aligned forms are counted as well as operator new, so the
// libraries that allocate through the C heap (Bullet, Recast and Detour) are counted too.
#pragma once

#include <cstdint>

namespace bench {
std::uint64_t allocationCount();
void noteAllocation();
// With GAME_TRACE_ALLOCATIONS set in the environment, each allocation counted while on prints its
// backtrace to standard error (resolve the offsets with addr2line): what a frame that should take
// nothing from the heap still takes, and from where. Turning it on may allocate once (the unwinder
// loads), so turn it on before reading the count.
void traceAllocations(bool on);
} // namespace bench
