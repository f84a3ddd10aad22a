/*
 * Flattens the drawable state of a world into plain lists for one frame. collect() empties the
 * lists, walks one component pool after another and pushes a record for what it finds active, then
 * orders the cameras and looks up the main camera and the settings. Small values are copied into
 * the records, while materials, palettes, particles and cameras are only pointed to in their
 * components.
 */
#include "engine/render/render_view.h"

#include "engine/core/world.h"
#include "engine/render/lens_flare.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"
#include "engine/render/skinned_mesh_renderer.h"

#include <algorithm>

namespace engine {

namespace {

// Scales the three axis columns only, so the size acts along the object's own axes and the
// position in the fourth column stays put.
Mat4 sized(const Transform& t, const Vec3& size) {
    Mat4 m = t.localToWorld();
    m[0] *= size.x;
    m[1] *= size.y;
    m[2] *= size.z;
    return m;
}

// Visits the active, enabled components of one class with a plain lambda.
template <class T, class F>
void eachActive(World& world, RenderView& view, F) {
    // forEach takes a plain callback and a context pointer, so F must capture nothing: it is built
    // afresh by F{} and the view travels as the context.
    world.pool<T>().forEach(
        [](Behaviour& b, void* context) {
            if (b.isActiveAndEnabled()) F{}(static_cast<T&>(b), *static_cast<RenderView*>(context));
        },
        &view);
}

} // namespace

void RenderView::collect(World& world) {
    meshes.clear();
    models.clear();
    lights.clear();
    flares.clear();
    particles.clear();
    cameras.clear();
    eachActive<MeshRenderer>(world, *this, [](MeshRenderer& r, RenderView& v) {
        v.meshes.push_back(
            {sized(r.transform(), r.size), r.mesh, r.color, {&r.material, 1}, r.entity().id(), false});
    });
    eachActive<SkinnedMeshRenderer>(world, *this, [](SkinnedMeshRenderer& r, RenderView& v) {
        if (const Model* m = r.drawnModel()) {
            v.models.push_back({r.transform().localToWorld(), m, r.palette(), r.color, r.flash, r.materials,
                                r.entity().id()});
            return;
        }
        v.meshes.push_back(
            {sized(r.transform(), r.size), r.mesh, r.color, r.materials, r.entity().id(), true});
    });
    eachActive<Light>(world, *this, [](Light& l, RenderView& v) {
        const Transform t = l.transform();
        v.lights.push_back({l.type, t.position(), t.forward(), l.color, l.intensity, l.range, l.spotAngle});
    });
    eachActive<LensFlare>(world, *this, [](LensFlare& f, RenderView& v) {
        v.flares.push_back({f.transform().position(), f.brightness, f.color});
    });
    eachActive<ParticleSystem>(world, *this, [](ParticleSystem& p, RenderView& v) {
        if (p.particleCount() > 0) v.particles.push_back({&p.particles()});
    });
    eachActive<ParticleEmitter>(world, *this, [](ParticleEmitter& p, RenderView& v) {
        if (p.particleCount() > 0) v.particles.push_back({&p.particles()});
    });
    eachActive<Camera>(world, *this, [](Camera& c, RenderView& v) { v.cameras.push_back(&c); });
    // Cameras of equal depth go by creation order, so the result does not hang on their order in
    // the pool.
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) {
        return a->depth != b->depth ? a->depth < b->depth : a->creationSeq() < b->creationSeq();
    });
    // The namespace is spelled out because a bare mainCamera names the member here.
    mainCamera = engine::mainCamera(world);
    settings = renderSettings(world);
}

} // namespace engine
