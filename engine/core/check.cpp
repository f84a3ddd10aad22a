#include "engine/core/check.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

void checkFailed(std::string_view message, SourcePlace where) {
    // Straight to stderr: the world's log may be what broke, and the process ends on the next line.
    fmt::print(stderr, "{}:{}: check failed: {}\n", where.file, where.line, message);
    std::fflush(stderr);
    std::abort();
}

} // namespace engine
