// A character's or a vehicle's drawn body: a model of the content posed by the Animator on its entity or
// nearest ancestor (the rest pose without one), or a stand-in shape when it names no model. Its list of
// materials may be swapped at run time (an invisibility effect puts a see-through material on every slot,
// then restores the list); `flash` whitens it for a moment when it is hit.
#pragma once

#include "engine/animation/animator.h"
#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"
#include "engine/render/primitive_mesh.h"

#include <span>
#include <string>
#include <vector>

namespace engine {

class Model;

class SkinnedMeshRenderer : public Behaviour {
public:
    std::vector<MaterialRef> materials;
    ModelRef model;
    PrimitiveMesh mesh = PrimitiveMesh::Capsule; // the stand-in without a model
    Vec3 size{1.f, 2.f, 1.f};                    // the stand-in's size
    Color color = Color::white();                // multiplies the model's own colours
    float flash = 0.f;                           // 0 .. 1 toward white

    // Puts one material on every slot (at least one).
    void setAllMaterials(const MaterialRef& material);
    void SetAllMaterials(const std::string& name) { setAllMaterials(MaterialRef{name}); }

    // The model drawn, null when there is none or it does not load.
    const Model* drawnModel() const;
    // This frame's skinning matrices: the animator's pose when it poses the same model, else the rest pose.
    std::span<const Mat4> palette() const;

    static void describe(Describe<SkinnedMeshRenderer>& d) {
        d.field("materials", &SkinnedMeshRenderer::materials)
            .field("model", &SkinnedMeshRenderer::model)
            .field("mesh", &SkinnedMeshRenderer::mesh)
            .field("size", &SkinnedMeshRenderer::size)
            .field("color", &SkinnedMeshRenderer::color)
            .field("flash", &SkinnedMeshRenderer::flash);
        d.op("SetAllMaterials", &SkinnedMeshRenderer::SetAllMaterials);
    }

private:
    mutable const Model* m_model = nullptr;
    mutable std::string m_resolved; // the name m_model was looked up by
};

} // namespace engine
