// The one optional argument of an operation called by name: from a message, a UI button binding,
// an animation event, a timer or the automation runner.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

enum class ArgKind : std::uint8_t { None, Bool, Int, Float, Text };

class Arg {
public:
    Arg() = default;
    Arg(bool v) : m_value(v) {}
    Arg(int v) : m_value(v) {}
    Arg(float v) : m_value(v) {}
    Arg(double v) : m_value(static_cast<float>(v)) {}
    Arg(std::string v) : m_value(std::move(v)) {}
    Arg(const char* v) : m_value(std::string(v)) {}

    ArgKind kind() const { return static_cast<ArgKind>(m_value.index()); }
    bool asBool() const;
    int asInt() const;
    float asFloat() const;
    const std::string& asText() const;
    // Whether this argument can be passed to a parameter of the given kind (an int widens to a float).
    bool fits(ArgKind parameter) const;
    std::string describe() const;

private:
    std::variant<std::monostate, bool, int, float, std::string> m_value;
};

std::string_view argKindName(ArgKind kind);

} // namespace engine
