// Groups this frame's mesh draws into instanced batches, one per (mesh, material) and opaque or
// see-through, so a thousand entities cost a few draw calls. Storage is kept from frame to frame.
#pragma once

#include "engine/render/render_view.h"
#include "engine/window/material_library.h"

#include <span>
#include <vector>

namespace engine {

struct MeshInstance {
    Mat4 world{1.f};
    Vec4 color{1.f}; // the renderer's colour times the material tint
};

struct DrawBatch {
    PrimitiveMesh mesh = PrimitiveMesh::Box;
    int material = 0;
    bool transparent = false;
    bool coarse = false;     // the round shape's coarse form (primitive_geometry.h)
    std::uint32_t first = 0; // into instances()
    std::uint32_t count = 0;
};

class DrawBatcher {
public:
    // Opaque batches first, then see-through ones; within each, by mesh then material. Inside an opaque
    // batch instances go near to far from `eye` (planes: the highest first), so a software
    // rasteriser's early depth test skips what is hidden; see-through ones keep the world's order.
    // A round shape farther than `coarseBeyond` times its radius draws in its coarse form (0: never).
    void build(std::span<const MeshDraw> draws, MaterialLibrary& materials, const Vec3& eye = Vec3(0.f),
               float coarseBeyond = 0.f);

    std::span<const DrawBatch> batches() const { return m_batches; }
    std::span<const MeshInstance> instances() const { return m_instances; }

private:
    struct Keyed {
        std::uint32_t key;
        float order; // then by this, then by draw
        std::uint32_t draw;
        int material;
    };
    std::vector<Keyed> m_keyed;
    std::vector<DrawBatch> m_batches;
    std::vector<MeshInstance> m_instances;
};

} // namespace engine
