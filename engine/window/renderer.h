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

class Camera;
class Content;
class PhysicsWorld;
class Log;

struct RenderStats {
    int drawCalls = 0;
    int batches = 0;
    int meshes = 0;
    int visibleMeshes = 0; // after culling
    int triangles = 0;     // of the stand-in meshes (models, sky and sprites left out)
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
    // A measuring run turns the drawn view about the camera (degrees, to the right) so one run sees
    // every side of a level; the world's camera is left alone.
    void setViewTurn(float degrees) { m_viewTurn = degrees; }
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
            pointColor, fog, fogColor, skyColor, horizonColor, emission, seconds;
    };
    // What a mesh's fragment shader does besides light and fog; each kind is its own program.
    enum class Shading { Plain, Surface, Water };
    static constexpr int kShadings = 3;
    static constexpr int kLightCounts = 5; // 0..4 point lights
    struct MeshProgram {
        GlProgram program;
        Uniforms u{};
        GLint surface = -1, surfaceCell = -1;
        std::uint32_t frame = 0; // the scene's uniforms are set once a frame, on first use
    };
    // The scene's lights, fog and sky for this frame, worked out once for every program.
    struct SceneUniforms {
        Mat4 viewProjection{1.f};
        Vec3 eye{0.f};
        float seconds = 0.f;
        Vec3 sunDirection{0.f, -1.f, 0.f};
        Vec3 sunColor{0.f};
        std::array<Vec4, 4> pointPositionRange{};
        std::array<Vec3, 4> pointColor{};
        int points = 0;
        Vec3 ambient{0.2f};
        Vec4 fog{0.f};
        Vec3 fogColor{0.f}, skyColor{0.f}, horizonColor{0.f};
    };

    bool build(std::string& error);
    static Uniforms locate(GLuint program);
    // Distance over radius past which a round shape is drawn coarse.
    static float coarseBeyond(const Camera& camera, int height);
    void uploadMesh(PrimitiveMesh mesh, bool coarse);
    template <class Draw>
    std::span<const Draw> interpolated(std::span<const Draw> draws, std::vector<Draw>& moved,
                                       const PhysicsWorld* physics);
    void drawSky(const RenderView& view, const Mat4& viewProjection);
    void buildSurfaces(MeshProgram& m);
    // The picture of a look, bound; 0 when it has none or it cannot be loaded (then it draws plain).
    GLuint bindSurface(const MaterialLook& look);
    void gatherSceneUniforms(const RenderView& view, const Mat4& viewProjection, const Vec3& eye,
                             float seconds);
    void applySceneUniforms(const Uniforms& u) const;
    MeshProgram& useMeshProgram(Shading shading);
    void drawModels(std::span<const ModelDraw> models, const Mat4& viewProjection, bool transparent);
    void drawMeshes(const RenderView& view, bool transparent);
    void drawSprites(const RenderView& view, const Mat4& viewProjection, const Vec3& eye,
                     const Camera& camera);
    void countDraw() { ++m_stats.drawCalls; }

    MaterialLibrary m_materials;
    std::vector<MeshDraw> m_movedMeshes; // this frame's draws between physics steps
    std::vector<ModelDraw> m_movedModels;
    MeshCulling m_culling;
    DrawBatcher m_batcher;
    RenderStats m_stats;
    float m_viewTurn = 0.f;

    std::array<MeshProgram, kShadings * kLightCounts> m_meshPrograms;
    SceneUniforms m_scene;
    std::uint32_t m_frame = 0;
    std::array<GpuMesh, 12> m_meshes; // the six shapes, then their coarse forms
    GlBuffer m_instanceBuffer;
    std::size_t m_instanceCapacity = 0;

    ModelPass m_models;
    std::array<Uniforms, ModelPass::kPrograms> m_modelUniforms{}; // per build of the model pass
    bool m_modelUniformsFound = false;

    SkyPass m_sky;
    SurfaceTextures m_surfaces;

    GlProgram m_spriteProgram;
    GLint m_spriteViewProjection = -1, m_spriteRight = -1, m_spriteUp = -1, m_spriteGlow = -1;
    GlVertexArray m_spriteVertexArray;
    GlBuffer m_spriteCorners;
    GlBuffer m_spriteBuffer;
    std::size_t m_spriteCapacity = 0;
    std::vector<Sprite> m_sprites;
};

} // namespace engine
