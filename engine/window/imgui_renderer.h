// Draws Dear ImGui's draw data with GL ES 3. Our own, rather than the packaged OpenGL 3 backend, whose
// loader reaches for desktop GL: this one needs nothing a phone lacks, and counts its draw calls.
#pragma once

#include "engine/window/gl_object.h"

#include <imgui.h>

#include <memory>
#include <string>

namespace engine {

class ImGuiRenderer {
public:
    // Needs a current GL ES 3 context and the ImGui context whose fonts to upload.
    static std::unique_ptr<ImGuiRenderer> create(std::string& error);

    void render(const ImDrawData& data);
    int drawCalls() const { return m_drawCalls; }

private:
    bool build(std::string& error);

    GlProgram m_program;
    GLint m_projection = -1;
    GLint m_texture = -1;
    GlVertexArray m_vertexArray;
    GlBuffer m_vertices;
    GlBuffer m_indices;
    GlTexture m_fonts;
    int m_drawCalls = 0;
};

} // namespace engine
