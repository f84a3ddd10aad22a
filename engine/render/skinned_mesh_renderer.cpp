/*
 * Resolves the model named by the data through the world's content and picks the matrices that
 * pose it. palette() goes through drawnModel(), so both speak of the same model.
 */
#include "engine/render/skinned_mesh_renderer.h"

#include "engine/core/world.h"
#include "engine/model/model.h"
#include "engine/scene/content.h"
#include "engine/scene/scene_manager.h"

namespace engine {

void SkinnedMeshRenderer::setAllMaterials(const MaterialRef& material) {
    if (materials.empty()) materials.resize(1);
    for (MaterialRef& slot : materials)
        slot = material;
}

const Model* SkinnedMeshRenderer::drawnModel() const {
    if (!model) return nullptr;
    if (m_resolved != model.name) {
        // Looked up again only when the data names another model; the content keeps the one it loaded.
        m_resolved = model.name;
        const Content* content = world().scenes().content();
        // A null result is kept too: the name is already noted, so the lookup is not repeated
        // until the name changes.
        m_model = content ? content->model(model.name) : nullptr;
    }
    return m_model;
}

std::span<const Mat4> SkinnedMeshRenderer::palette() const {
    const Model* m = drawnModel();
    if (!m) return {};
    const Animator* animator = entity().getComponentInParent<Animator>();
    // A palette made for another model would move the wrong joints, so both the model and the
    // matrix count must match.
    if (animator && animator->boundModel() == m && animator->palette().size() == m->palette.size())
        return animator->palette();
    return m->restPalette;
}

} // namespace engine
