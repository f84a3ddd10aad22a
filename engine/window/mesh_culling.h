// Leaves out of a frame the meshes the camera cannot see: outside the view frustum, or so far that the
// fog covers them whole. On a software rasteriser every vertex costs, and half a city is behind you.
#pragma once

#include "engine/render/render_view.h"

#include <array>
#include <span>
#include <vector>

namespace engine {

class RenderSettings;

// The six planes of a view-projection's clip volume, normalised; inside where dot(xyz, p) + w >= 0.
std::array<Vec4, 6> frustumPlanes(const Mat4& viewProjection);
// True when no point of the sphere is inside the planes.
bool sphereOutside(const std::array<Vec4, 6>& planes, const Vec3& centre, float radius);

class MeshCulling {
public:
    // The meshes of `draws` that may show; the list is kept from frame to frame.
    std::span<const MeshDraw> visible(std::span<const MeshDraw> draws, const Mat4& viewProjection,
                                      const Vec3& eye, const RenderSettings* settings);

private:
    std::vector<MeshDraw> m_visible;
};

} // namespace engine
