// Checks of the engine's own rules that stay on in every build: the tests build with NDEBUG, which turns
// assert off exactly where faults should show. A failed check names where and what, then aborts.
// Bad data never reaches one: data is refused with an error that names the file, entity and field.
#pragma once

#include <fmt/format.h>

#include <string_view>

namespace engine {

// Where a check was written. The builtins rather than std::source_location, which the clang of the fuzz
// build (14) cannot give with this standard library.
struct SourcePlace {
    static constexpr SourcePlace here(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
        return {file, line};
    }
    const char* file;
    int line;
};

[[noreturn]] void checkFailed(std::string_view message, SourcePlace where);

// The message, and where the check was written (taken as the caller's default argument).
struct CheckMessage {
    template <class S>
    CheckMessage(const S& text, SourcePlace place = SourcePlace::here()) : format(text), where(place) {}
    std::string_view format;
    SourcePlace where;
};

// check(count > 0, "{}: timer count below zero", className): the arguments are formatted only on failure.
template <class... Args>
void check(bool condition, CheckMessage message, const Args&... args) {
    if (!condition) [[unlikely]] {
        if constexpr (sizeof...(Args) == 0)
            checkFailed(message.format, message.where);
        else
            checkFailed(fmt::vformat(message.format, fmt::make_format_args(args...)), message.where);
    }
}

// The C++ name of T ("kits::MeleeAIController"), for messages about a class the registry does not know.
template <class T>
constexpr std::string_view typeName() {
    // GCC and Clang spell T in the function's name: "... [with T = NAME; ...]" or "... [T = NAME]".
    const std::string_view f = __PRETTY_FUNCTION__;
    const std::size_t start = f.find("T = ");
    if (start == std::string_view::npos) return f;
    const std::size_t end = f.find_first_of(";]", start);
    return f.substr(start + 4, end - start - 4);
}

} // namespace engine
