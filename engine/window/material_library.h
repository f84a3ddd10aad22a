// How the renderer shows a material of the asset catalogue: a colour tint, whether it is water, and how
// much it glows. Read from the catalogue entry's properties the first time a name is drawn.
#pragma once

#include "engine/math/math.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Content;

struct MaterialLook {
    Color tint = Color::white(); // multiplies the renderer's colour; alpha below 1 draws see-through
    bool water = false;          // moving ripples and sky reflection
    float emission = 0.f;        // 0 lit .. 1 unlit, full colour
    // A picture laid over the sides of the shape (not its top and bottom): `cells` window bays of
    // `cell` metres each across and up the picture; a wall shows a whole number of bays, counted from
    // its lower corner. The picture's alpha marks what glows at night, `glow` strong.
    std::string picture;
    Vec2 cell{3.f, 3.5f};
    Vec2 cells{1.f, 1.f};
    float glow = 0.f;
};

class MaterialLibrary {
public:
    explicit MaterialLibrary(const Content* content = nullptr) : m_content(content) {}

    // Index 0 is the plain look (no material, or one the catalogue lacks).
    int indexOf(std::string_view name);
    const MaterialLook& look(int index) const { return m_looks[static_cast<std::size_t>(index)]; }

private:
    const Content* m_content;
    std::vector<MaterialLook> m_looks{MaterialLook{}};
    std::map<std::string, int, std::less<>> m_indices;
};

} // namespace engine
