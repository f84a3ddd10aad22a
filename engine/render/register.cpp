/*
 * Adds the render component classes to a registry, each under the name it is looked up by. It can
 * run just once per registry, because add() checks that a name is not taken.
 */
#include "engine/render/register.h"

#include "engine/reflect/registry.h"
#include "engine/render/camera.h"
#include "engine/render/lens_flare.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"
#include "engine/render/skinned_mesh_renderer.h"

namespace engine {

// All use the default order, so they rank by name whatever the sequence here: Camera comes before
// MeshRenderer.
void registerRenderComponents(ClassRegistry& registry) {
    registry.add<MeshRenderer>("MeshRenderer");
    registry.add<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    registry.add<Light>("Light");
    registry.add<LensFlare>("LensFlare");
    registry.add<ParticleSystem>("ParticleSystem");
    registry.add<ParticleEmitter>("ParticleEmitter");
    registry.add<Camera>("Camera");
    registry.add<RenderSettings>("RenderSettings");
}

} // namespace engine
