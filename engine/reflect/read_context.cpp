#include "engine/reflect/read_context.h"

#include <fmt/format.h>

namespace engine {

std::string DataError::text() const {
    if (field.empty()) return fmt::format("{}: {}: {}", file, entityPath.empty() ? "/" : entityPath, message);
    return fmt::format("{}: {}: {}: {}", file, entityPath.empty() ? "/" : entityPath, field, message);
}

std::string_view assetKindName(AssetKind kind) {
    switch (kind) {
    case AssetKind::Clip:
        return "clip";
    case AssetKind::Picture:
        return "picture";
    case AssetKind::Material:
        return "material";
    case AssetKind::Mesh:
        return "mesh";
    case AssetKind::Font:
        return "font";
    }
    return "asset";
}

void ReadContext::error(std::string message) {
    ++m_errorCount;
    if (errors) errors->push_back({file, entityPath, fieldPath(), std::move(message)});
}

void ReadContext::pushField(std::string_view name) {
    if (m_fields.empty())
        m_fields.emplace_back(name);
    else
        m_fields.push_back(m_fields.back() + "." + std::string(name));
}

void ReadContext::pushIndex(std::size_t index) {
    m_fields.push_back(fmt::format("{}[{}]", m_fields.empty() ? "" : m_fields.back(), index));
}

std::string ReadContext::fieldPath() const {
    return m_fields.empty() ? std::string() : m_fields.back();
}

} // namespace engine
