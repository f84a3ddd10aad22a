// Draws posed models with GPU skinning, instanced: the frame's models are grouped by model and material
// looks, every instance's bone palette (already times its world matrix) goes into one float texture with
// one upload a frame, and a group costs one instanced draw per material. Models outside the view are left
// out. Each model's vertices, indices and base-colour pictures are uploaded the first time it is drawn.
#pragma once

#include "engine/render/render_view.h"
#include "engine/window/gl_object.h"
#include "engine/window/material_library.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Log;

class ModelPass {
public:
    // Needs a current GL ES 3 context; false with `error` set when a shader does not build.
    bool build(std::string& error);
    // The builds that light with the renderer's scene uniforms: skins blending four bones or models whose
    // vertices each follow one bone, each with the file's normals, flat faces lit per pixel or flat faces
    // lit once each (face_vertices.h), with point lights or not.
    static constexpr std::size_t kPrograms = 12;
    std::array<GLuint, kPrograms> programs() const;
    // Where a frame with more instances than the palette texture holds is reported (once).
    void setLog(Log* log) { m_log = log; }

    // Once a frame before draw(): culls, groups and uploads the palettes of `models` (which must outlive
    // the frame's draw() calls).
    void prepare(std::span<const ModelDraw> models, const Mat4& viewProjection, MaterialLibrary& materials,
                 bool pointLights);
    // Draws the opaque or the see-through groups (the program's scene uniforms already set). Returns the
    // draw calls made.
    int draw(const Mat4& viewProjection, MaterialLibrary& materials, bool transparent);
    // Models of the last prepare() drawn and left out as outside the view.
    int drawnModels() const { return static_cast<int>(m_instances.size()); }
    int culledModels() const { return m_culled; }

private:
    struct GpuModel {
        GlVertexArray vertexArray;
        GlBuffer vertices;
        GlBuffer indices;
        std::vector<GlTexture> textures; // per model image
        std::size_t program = 0;         // kRigid when every vertex follows one bone whole, plus its normals
    };
    struct Program {
        GlProgram program;
        GLint viewProjection = -1, palette = -1, first = -1, stride = -1, tint = -1, emission = -1,
              water = -1, texture = -1;
    };
    static constexpr std::size_t kRigid = 1, kPointLights = 2;
    static constexpr std::size_t kFileNormals = 0, kPixelNormals = 4, kFaceNormals = 8, kNormalKinds = 12;
    struct Instance {
        const ModelDraw* draw = nullptr;
        std::uint64_t looks = 0;  // the material looks of its first primitives, 16 bits each
        std::uint32_t unique = 0; // nonzero when `looks` cannot tell its materials apart: never shared
        std::uint32_t order = 0;  // its place in the view, so groups and their order repeat
        float depth = 0.f;        // from the camera, to draw near ones first
        bool faded = false;       // its colour's alpha below 1: every part see-through
    };
    struct Group {
        const ModelDraw* first = nullptr; // its materials and model stand for the group's
        int texel = 0;                    // of its first instance in the palette texture
        int stride = 0;                   // texels per instance
        int count = 0;
        bool faded = false;
    };
    const GpuModel& upload(const Model& model);

    std::array<Program, kPrograms> m_programs;
    std::unordered_map<const Model*, GpuModel> m_models;
    GlTexture m_white;

    // Two palette textures used in turn, so this frame's upload never waits on the last frame's draws.
    std::array<GlTexture, 2> m_paletteTextures;
    std::array<int, 2> m_paletteRows{};
    int m_current = 0;
    int m_maxRows = 0;
    std::vector<Vec4> m_texels; // the frame's palettes as uploaded
    std::vector<Instance> m_instances;
    std::vector<Group> m_groups;
    int m_culled = 0;
    bool m_pointLights = false; // the frame has some
    bool m_overflowLogged = false;
    Log* m_log = nullptr;
};

} // namespace engine
