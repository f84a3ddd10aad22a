// Counts heap allocations made by this program, so a benchmark can show a steady frame makes none.
#pragma once

#include <cstdint>

namespace bench {
std::uint64_t allocationCount();
} // namespace bench
