// A character's drawn body: a stand-in shape with a list of materials that game code may swap at run
// time (an invisibility effect puts a see-through material on every slot, then restores the list).
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"
#include "engine/render/primitive_mesh.h"

#include <string>
#include <vector>

namespace engine {

class SkinnedMeshRenderer : public Behaviour {
public:
    std::vector<MaterialRef> materials;
    PrimitiveMesh mesh = PrimitiveMesh::Capsule;
    Vec3 size{1.f, 2.f, 1.f};
    Color color = Color::white();

    // Puts one material on every slot (at least one).
    void setAllMaterials(const MaterialRef& material);
    void SetAllMaterials(const std::string& name) { setAllMaterials(MaterialRef{name}); }

    static void describe(Describe<SkinnedMeshRenderer>& d) {
        d.field("materials", &SkinnedMeshRenderer::materials)
            .field("mesh", &SkinnedMeshRenderer::mesh)
            .field("size", &SkinnedMeshRenderer::size)
            .field("color", &SkinnedMeshRenderer::color);
        d.op("SetAllMaterials", &SkinnedMeshRenderer::SetAllMaterials);
    }
};

} // namespace engine
