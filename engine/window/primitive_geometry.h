// Triangle meshes for the stand-in shapes, built once on the CPU: each fits the unit cube around the
// origin (plane and quad: the unit square), with outward normals and front faces wound clockwise seen
// from outside, as the left-handed view keeps them.
#pragma once

#include "engine/math/math.h"
#include "engine/render/primitive_mesh.h"

#include <cstdint>
#include <vector>

namespace engine {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
};

struct MeshGeometry {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices; // triangles
};

// `coarse`: the round shapes with fewer segments and rings, for ones a few pixels across (the others
// are the same either way).
MeshGeometry buildPrimitive(PrimitiveMesh mesh, bool coarse = false);
bool hasCoarseForm(PrimitiveMesh mesh);

} // namespace engine
