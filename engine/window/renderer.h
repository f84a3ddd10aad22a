// Draws the render model with GL ES 3: a sky gradient, the stand-in meshes instanced in batches, one
// directional light and a few point lights, distance fog, water planes, particles as camera-facing quads
// and lens flares as additive sprites. Counts its draw calls; a steady frame allocates nothing.
#pragma once

#include "engine/render/render_view.h"
#include "engine/window/draw_batcher.h"
#include "engine/window/gl_object.h"
#include "engine/window/material_library.h"
#include "engine/window/mesh_culling.h"
#include "engine/window/model_pass.h"
#include "engine/window/sky_pass.h"
#include "engine/window/surface_textures.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class Content;
class PhysicsWorld;
class Log;

struct RenderStats {
    int drawCalls = 0;
    int batches = 0;
    int meshes = 0;
    int models = 0;
    int particles = 0;
    int flares = 0;
};

class Renderer {
public:
    // Needs a current GL ES 3 context; null with `error` set when a shader does not build.
    static std::unique_ptr<Renderer> create(const Content* content, std::string& error);

    // Draws the main camera's view (else the first camera's) into a viewport of this many pixels.
    // `seconds` moves the water. With `physics`, bodies are drawn between their last two steps.
    void render(const RenderView& view, int width, int height, float seconds,
                const PhysicsWorld* physics = nullptr);
    const RenderStats& stats() const { return m_stats; }
    // Where a surface picture that cannot be loaded is reported (once each).
    void setLog(Log* log) {
        m_surfaces.setLog(log);
        m_models.setLog(log);
    }

    // Use create(); public only for make_unique.
    explicit Renderer(const Content* content) : m_materials(content), m_surfaces(content) {}

private:
    struct GpuMesh {
        GlVertexArray vertexArray;
        GlBuffer vertices;
        GlBuffer indices;
        GLsizei indexCount = 0;
    };
    struct Sprite {
        Vec4 positionSize{0.f};
        Vec4 color{1.f};
    };
    struct Uniforms {
        GLint viewProjection, cameraPosition, sunDirection, sunColor, ambient, pointCount, pointPositionRange,
            pointColor, fog, fogColor, skyColor, horizonColor, emission, water, seconds;
    };

    bool build(std::string& error);
    void uploadMesh(PrimitiveMesh mesh);
    template <class Draw>
    std::span<const Draw> interpolated(std::span<const Draw> draws, std::vector<Draw>& moved,
                                       const PhysicsWorld* physics);
    void drawSky(const RenderView& view, const Mat4& viewProjection);
    void buildSurfaces();
    void bindSurface(const MaterialLook& look, const RenderSettings* settings);
    void setSceneUniforms(const RenderView& view, const Mat4& viewProjection, const Vec3& eye, float seconds);
    void applySceneUniforms(const Uniforms& u, const RenderView& view, const Mat4& viewProjection,
                            const Vec3& eye, float seconds);
    void drawModels(std::span<const ModelDraw> models, const Mat4& viewProjection, bool transparent);
    void drawMeshes(const RenderView& view);
    void drawSprites(const RenderView& view, const Mat4& viewProjection, const Vec3& eye,
                     const Camera& camera);
    void countDraw() { ++m_stats.drawCalls; }

    MaterialLibrary m_materials;
    std::vector<MeshDraw> m_movedMeshes; // this frame's draws between physics steps
    std::vector<ModelDraw> m_movedModels;
    MeshCulling m_culling;
    DrawBatcher m_batcher;
    RenderStats m_stats;

    GlProgram m_meshProgram;
    Uniforms m_u{};
    std::array<GpuMesh, 6> m_meshes;
    GlBuffer m_instanceBuffer;
    std::size_t m_instanceCapacity = 0;

    ModelPass m_models;
    std::array<Uniforms, ModelPass::kPrograms> m_modelUniforms{}; // per build of the model pass
    bool m_modelUniformsFound = false;

    SkyPass m_sky;
    SurfaceTextures m_surfaces;
    GLint m_surfaceTexture = -1, m_surfaceOn = -1, m_surfaceCell = -1;

    GlProgram m_spriteProgram;
    GLint m_spriteViewProjection = -1, m_spriteRight = -1, m_spriteUp = -1, m_spriteGlow = -1;
    GlVertexArray m_spriteVertexArray;
    GlBuffer m_spriteCorners;
    GlBuffer m_spriteBuffer;
    std::size_t m_spriteCapacity = 0;
    std::vector<Sprite> m_sprites;
};

} // namespace engine
