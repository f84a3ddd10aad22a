/*
 * Reads an argument's text and prints arguments for messages. describe() branches on kind(), which
 * casts the variant's index, so ArgKind and the variant's alternatives must keep the same order.
 */
#include "engine/reflect/arg.h"

#include <fmt/format.h>

namespace engine {

const std::string& Arg::asText() const {
    // Returned by reference for arguments that are not text, so it must outlive the call; numbers
    // are not converted.
    static const std::string kEmpty;
    if (const std::string* s = std::get_if<std::string>(&m_value)) return *s;
    return kEmpty;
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
