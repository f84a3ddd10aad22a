#include "engine/window/material_library.h"

#include "engine/reflect/codec.h"
#include "engine/scene/content.h"

#include <algorithm>

namespace engine {

namespace {

MaterialLook readLook(const nlohmann::json& p) {
    MaterialLook look;
    if (!p.is_object()) return look;
    if (const auto c = p.find("color"); c != p.end()) {
        // Read as scene data reads a colour ("#rrggbb" or a list); one it cannot read leaves the tint white.
        ReadContext quiet;
        Color tint;
        Codec<Color>::read(*c, tint, quiet);
        if (!quiet.failed()) look.tint = tint;
    }
    look.water = p.value("water", false);
    look.emission = clamp01(p.value("emission", 0.f));
    look.picture = p.value("picture", std::string());
    auto pair = [&p](const char* name, Vec2& out) {
        const auto it = p.find(name);
        if (it == p.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() ||
            !(*it)[1].is_number())
            return;
        // Sizes below a centimetre would tile a wall millions of times: not a look anyone meant.
        out = {std::max((*it)[0].get<float>(), 0.01f), std::max((*it)[1].get<float>(), 0.01f)};
    };
    pair("cell", look.cell);
    pair("cells", look.cells);
    look.glow = std::max(p.value("glow", 0.f), 0.f);
    return look;
}

} // namespace

int MaterialLibrary::indexOf(std::string_view name) {
    if (name.empty()) return 0;
    if (const auto it = m_indices.find(name); it != m_indices.end()) return it->second;
    const AssetEntry* entry = m_content ? m_content->findAsset(AssetKind::Material, name) : nullptr;
    int index = 0;
    if (entry) {
        index = static_cast<int>(m_looks.size());
        m_looks.push_back(readLook(entry->properties));
    }
    m_indices.emplace(std::string(name), index);
    return index;
}

} // namespace engine
