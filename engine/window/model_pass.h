// Draws posed models with GPU skinning: each model's vertices, indices and base-colour pictures are
// uploaded the first time it is drawn; each frame a model costs its palette (a uniform array of bone
// matrices) and one draw per material. Lighting and fog are the renderer's, set on this pass's program.
#pragma once

#include "engine/render/render_view.h"
#include "engine/window/gl_object.h"
#include "engine/window/material_library.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class ModelPass {
public:
    // Needs a current GL ES 3 context; false with `error` set when the shader does not build.
    bool build(const char* fragmentSource, std::string& error);
    GLuint program() const { return m_program.id(); }

    // Draws the opaque or the see-through models of the view (the program's scene uniforms already set).
    // Returns the draw calls made.
    int draw(std::span<const ModelDraw> models, const Mat4& viewProjection, MaterialLibrary& materials,
             bool transparent);

private:
    struct GpuModel {
        GlVertexArray vertexArray;
        GlBuffer vertices;
        GlBuffer indices;
        std::vector<GlTexture> textures; // per model image
    };
    const GpuModel& upload(const Model& model);

    GlProgram m_program;
    GLint m_viewProjection = -1, m_world = -1, m_bones = -1, m_tint = -1, m_flash = -1, m_emission = -1,
          m_water = -1, m_texture = -1, m_textured = -1;
    std::unordered_map<const Model*, GpuModel> m_models;
    GlTexture m_white;
};

} // namespace engine
