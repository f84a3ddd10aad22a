// Registers the render component classes under the names scene data uses.
#pragma once

namespace engine {

class ClassRegistry;

// MeshRenderer, SkinnedMeshRenderer, Light, LensFlare, ParticleSystem, ParticleEmitter, Camera,
// RenderSettings.
void registerRenderComponents(ClassRegistry& registry);

} // namespace engine
