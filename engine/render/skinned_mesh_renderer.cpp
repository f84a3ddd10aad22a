#include "engine/render/skinned_mesh_renderer.h"

namespace engine {

void SkinnedMeshRenderer::setAllMaterials(const MaterialRef& material) {
    if (materials.empty()) materials.resize(1);
    for (MaterialRef& slot : materials)
        slot = material;
}

} // namespace engine
