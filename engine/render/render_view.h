// What the renderer draws this frame, gathered in one pass over the pools: enabled renderers, lights,
// flares and particles on active entities, with world matrices worked out once. Keep one view and collect()
// each frame (its lists reuse storage); its pointers are valid until the world next changes.
#pragma once

#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/primitive_mesh.h"

#include <span>
#include <vector>

namespace engine {

class Model;
class Particles;
class RenderSettings;

struct MeshDraw {
    Mat4 world{1.f}; // includes the renderer's size
    PrimitiveMesh mesh = PrimitiveMesh::Box;
    Color color = Color::white();
    std::span<const MaterialRef> materials; // one for a MeshRenderer; may be empty
    EntityId entity;
    bool skinned = false;
};

// A posed model: its palette holds one matrix per Model::palette entry, in the model's space.
struct ModelDraw {
    Mat4 world{1.f};
    const Model* model = nullptr;
    std::span<const Mat4> palette;
    Color color = Color::white();
    float flash = 0.f;
    std::span<const MaterialRef> materials; // may be empty
    EntityId entity;
};

struct LightDraw {
    LightType type = LightType::Point;
    Vec3 position{0.f};
    Vec3 direction{0.f, 0.f, 1.f};
    Color color = Color::white();
    float intensity = 1.f;
    float range = 10.f;
    float spotAngle = 30.f;
};

struct FlareDraw {
    Vec3 position{0.f};
    float brightness = 1.f;
    Color color = Color::white();
};

struct ParticleDraw {
    const Particles* particles = nullptr;
};

class RenderView {
public:
    void collect(World& world);

    std::vector<MeshDraw> meshes;
    std::vector<ModelDraw> models;
    std::vector<LightDraw> lights;
    std::vector<FlareDraw> flares;
    std::vector<ParticleDraw> particles;
    std::vector<const Camera*> cameras; // active, by increasing depth
    const Camera* mainCamera = nullptr;
    const RenderSettings* settings = nullptr;
};

} // namespace engine
