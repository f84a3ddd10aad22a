#include "engine/window/draw_batcher.h"

#include "engine/window/primitive_geometry.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

std::uint32_t batchKey(bool transparent, bool coarse, PrimitiveMesh mesh, int material) {
    return (transparent ? 1u << 31 : 0u) | (coarse ? 1u << 30 : 0u) |
           (static_cast<std::uint32_t>(mesh) << 24) | static_cast<std::uint32_t>(material);
}

} // namespace

void DrawBatcher::build(std::span<const MeshDraw> draws, MaterialLibrary& materials, const Vec3& eye,
                        float coarseBeyond) {
    m_keyed.clear();
    m_batches.clear();
    m_instances.clear();
    for (std::uint32_t i = 0; i < draws.size(); ++i) {
        const MeshDraw& d = draws[i];
        const int material = d.materials.empty() ? 0 : materials.indexOf(d.materials.front().name);
        const float alpha = d.color.a * materials.look(material).tint.a;
        if (alpha <= 0.f) continue;
        const bool transparent = alpha < 1.f;
        const Vec3 centre(d.world[3]);
        // Layers on the ground (roads on the ground, markings on roads) hide the ones below them from
        // a camera above; anything else hides what stands behind it.
        const float distance2 = glm::dot(centre - eye, centre - eye);
        const float order = transparent ? 0.f : d.mesh == PrimitiveMesh::Plane ? -centre.y : distance2;
        // The round axes' radius is what the segments have to keep smooth on screen.
        const float radius = 0.5f * std::sqrt(std::max(glm::dot(Vec3(d.world[0]), Vec3(d.world[0])),
                                                       glm::dot(Vec3(d.world[2]), Vec3(d.world[2]))));
        const float beyond = coarseBeyond * radius;
        const bool coarse = coarseBeyond > 0.f && hasCoarseForm(d.mesh) && distance2 > beyond * beyond;
        m_keyed.push_back({batchKey(transparent, coarse, d.mesh, material), order, i, material});
    }
    // Ties go by draw order, so frames repeat exactly; std::sort, unlike stable_sort, needs no scratch
    // buffer each frame.
    std::sort(m_keyed.begin(), m_keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        return a.order != b.order ? a.order < b.order : a.draw < b.draw;
    });
    for (const Keyed& k : m_keyed) {
        const MeshDraw& d = draws[k.draw];
        const DrawBatch* last = m_batches.empty() ? nullptr : &m_batches.back();
        if (!last || batchKey(last->transparent, last->coarse, last->mesh, last->material) != k.key)
            m_batches.push_back({d.mesh, k.material, (k.key >> 31) != 0, ((k.key >> 30) & 1u) != 0,
                                 static_cast<std::uint32_t>(m_instances.size()), 0});
        const Color& tint = materials.look(k.material).tint;
        m_instances.push_back(
            {d.world, {d.color.r * tint.r, d.color.g * tint.g, d.color.b * tint.b, d.color.a * tint.a}});
        ++m_batches.back().count;
    }
}

} // namespace engine
