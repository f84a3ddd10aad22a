#include "engine/window/mesh_culling.h"

#include "engine/render/render_settings.h"

#include <array>
#include <cmath>

namespace engine {

namespace {

// Past this much fog a surface is the fog colour to the last bit of an 8-bit channel.
constexpr float kAllFog = 0.998f;

} // namespace

std::array<Vec4, 6> frustumPlanes(const Mat4& viewProjection) {
    // Read from the rows of the matrix.
    const Mat4 m = glm::transpose(viewProjection);
    std::array<Vec4, 6> planes = {m[3] + m[0], m[3] - m[0], m[3] + m[1],
                                  m[3] - m[1], m[3] + m[2], m[3] - m[2]};
    for (Vec4& p : planes)
        p /= glm::length(Vec3(p));
    return planes;
}

bool sphereOutside(const std::array<Vec4, 6>& planes, const Vec3& centre, float radius) {
    for (const Vec4& p : planes)
        if (glm::dot(Vec3(p), centre) + p.w < -radius) return true;
    return false;
}

std::span<const MeshDraw> MeshCulling::visible(std::span<const MeshDraw> draws, const Mat4& viewProjection,
                                               const Vec3& eye, const RenderSettings* settings) {
    const std::array<Vec4, 6> planes = frustumPlanes(viewProjection);
    m_visible.clear();
    for (const MeshDraw& d : draws) {
        if (d.skinned) { // a posed model may reach past its stand-in's cube: always drawn
            m_visible.push_back(d);
            continue;
        }
        // Every stand-in shape fits its unit cube: the sphere round the scaled cube holds it.
        const Vec3 centre(d.world[3]);
        const float radius = 0.5f * std::sqrt(glm::dot(Vec3(d.world[0]), Vec3(d.world[0])) +
                                              glm::dot(Vec3(d.world[1]), Vec3(d.world[1])) +
                                              glm::dot(Vec3(d.world[2]), Vec3(d.world[2])));
        if (sphereOutside(planes, centre, radius)) continue;
        if (settings && settings->fog && settings->fogAmount(glm::distance(centre, eye) - radius) >= kAllFog)
            continue;
        m_visible.push_back(d);
    }
    return m_visible;
}

} // namespace engine
