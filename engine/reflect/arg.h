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
    // Inline: every message and bound operation reads its argument through these.
    bool asBool() const {
        if (const bool* b = std::get_if<bool>(&m_value)) return *b;
        if (const int* i = std::get_if<int>(&m_value)) return *i != 0;
        return false;
    }
    int asInt() const {
        if (const int* i = std::get_if<int>(&m_value)) return *i;
        if (const bool* b = std::get_if<bool>(&m_value)) return *b ? 1 : 0;
        if (const float* f = std::get_if<float>(&m_value)) return static_cast<int>(*f);
        return 0;
    }
    float asFloat() const {
        if (const float* f = std::get_if<float>(&m_value)) return *f;
        if (const int* i = std::get_if<int>(&m_value)) return static_cast<float>(*i);
        return 0.f;
    }
    const std::string& asText() const;
    // Whether this argument can be passed to a parameter of the given kind (an int widens to a float).
    bool fits(ArgKind parameter) const {
        const ArgKind own = kind();
        if (parameter == ArgKind::None) return true; // a parameterless operation ignores the argument
        if (own == parameter) return true;
        return parameter == ArgKind::Float && own == ArgKind::Int;
    }
    std::string describe() const;

private:
    std::variant<std::monostate, bool, int, float, std::string> m_value;
};

std::string_view argKindName(ArgKind kind);

} // namespace engine
