// A drawn shape: a primitive stand-in scaled by `size` and the entity's transform, in a colour and a
// material. A water surface is a plane with a water material.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"
#include "engine/render/primitive_mesh.h"

namespace engine {

class MeshRenderer : public Behaviour {
public:
    PrimitiveMesh mesh = PrimitiveMesh::Box;
    Vec3 size{1.f, 1.f, 1.f};
    Color color = Color::white();
    MaterialRef material; // empty: plain lit colour

    static void describe(Describe<MeshRenderer>& d) {
        d.field("mesh", &MeshRenderer::mesh)
            .field("size", &MeshRenderer::size)
            .field("color", &MeshRenderer::color)
            .field("material", &MeshRenderer::material);
    }
};

} // namespace engine
