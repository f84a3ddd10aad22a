#include "engine/reflect/arg.h"

#include <fmt/format.h>

namespace engine {

bool Arg::asBool() const {
    if (const bool* b = std::get_if<bool>(&m_value)) return *b;
    if (const int* i = std::get_if<int>(&m_value)) return *i != 0;
    return false;
}

int Arg::asInt() const {
    if (const int* i = std::get_if<int>(&m_value)) return *i;
    if (const bool* b = std::get_if<bool>(&m_value)) return *b ? 1 : 0;
    if (const float* f = std::get_if<float>(&m_value)) return static_cast<int>(*f);
    return 0;
}

float Arg::asFloat() const {
    if (const float* f = std::get_if<float>(&m_value)) return *f;
    if (const int* i = std::get_if<int>(&m_value)) return static_cast<float>(*i);
    return 0.f;
}

const std::string& Arg::asText() const {
    static const std::string kEmpty;
    if (const std::string* s = std::get_if<std::string>(&m_value)) return *s;
    return kEmpty;
}

bool Arg::fits(ArgKind parameter) const {
    const ArgKind own = kind();
    if (parameter == ArgKind::None) return true; // a parameterless operation ignores the argument
    if (own == parameter) return true;
    return parameter == ArgKind::Float && own == ArgKind::Int;
}

std::string Arg::describe() const {
    switch (kind()) {
    case ArgKind::None:
        return "none";
    case ArgKind::Bool:
        return asBool() ? "true" : "false";
    case ArgKind::Int:
        return fmt::format("{}", asInt());
    case ArgKind::Float:
        return fmt::format("{}", asFloat());
    case ArgKind::Text:
        return fmt::format("\"{}\"", asText());
    }
    return "none";
}

std::string_view argKindName(ArgKind kind) {
    switch (kind) {
    case ArgKind::None:
        return "none";
    case ArgKind::Bool:
        return "bool";
    case ArgKind::Int:
        return "int";
    case ArgKind::Float:
        return "float";
    case ArgKind::Text:
        return "text";
    }
    return "none";
}

} // namespace engine
