/*
 * Draws Dear ImGui's output with GL ES 3. build compiles the shader, records the vertex layout and
 * uploads the font atlas, whose texture name it gives to ImGui as a texture id. render gets such
 * ids back in the draw commands, so fonts and other textures take the same path. It streams each
 * list into one shared pair of buffers and issues a clipped draw call per visible command.
 */
#include "engine/window/imgui_renderer.h"

#include "engine/window/shader_program.h"

#include <cstddef>
#include <cstdint>

namespace engine {

namespace {

// The attribute locations must match the pointers set in build.
constexpr const char* kVertex = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_projection;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
)";

constexpr const char* kFragment = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = v_color * texture(u_texture, v_uv); }
)";

} // namespace

std::unique_ptr<ImGuiRenderer> ImGuiRenderer::create(std::string& error) {
    auto r = std::make_unique<ImGuiRenderer>();
    if (!r->build(error)) return nullptr;
    return r;
}

// Needs a current GL context and an ImGui context whose fonts are already added, because the atlas
// is baked and uploaded here once.
bool ImGuiRenderer::build(std::string& error) {
    m_program = buildProgram(kVertex, kFragment, error);
    if (!m_program) return false;
    m_projection = glGetUniformLocation(m_program.id(), "u_projection");
    m_texture = glGetUniformLocation(m_program.id(), "u_texture");

    m_vertexArray = GlVertexArray::create();
    m_vertices = GlBuffer::create();
    m_indices = GlBuffer::create();
    glBindVertexArray(m_vertexArray.id());
    glBindBuffer(GL_ARRAY_BUFFER, m_vertices.id());
    // The vertex array remembers this index buffer binding, so it is made while the array is bound
    // and stays in place until the array is unbound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices.id());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<const void*>(offsetof(ImDrawVert, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                          reinterpret_cast<const void*>(offsetof(ImDrawVert, uv)));
    glEnableVertexAttribArray(2);
    // Colours are four bytes, normalised so that 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                          reinterpret_cast<const void*>(offsetof(ImDrawVert, col)));
    glBindVertexArray(0);

    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    m_fonts = GlTexture::create();
    glBindTexture(GL_TEXTURE_2D, m_fonts.id());
    // The texture has no mipmaps, and the default minifying filter would make it incomplete
    // without them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(m_fonts.id())));
    return true;
}

// Sets the state it needs itself and on leaving turns scissor and blending off. Culling and depth
// test stay off, so whoever draws 3D next must enable them.
void ImGuiRenderer::render(const ImDrawData& data) {
    m_drawCalls = 0;
    const ImVec2 scale = data.FramebufferScale;
    const float width = data.DisplaySize.x * scale.x;
    const float height = data.DisplaySize.y * scale.y;
    // An empty display is left before the projection divides by its size; the draw call count is
    // already zero by then.
    if (width <= 0.f || height <= 0.f) return;

    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Colour mixes by source alpha, while alpha adds up as coverage: over an opaque pixel, a + 1 *
    // (1 - a) stays 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);

    // Pixels with origin top-left onto clip space.
    const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
    const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
    // Column by column, as GL expects. For an 800 by 600 display at the origin, x 0 and 800 become
    // -1 and 1, and y 0 and 600 become 1 and -1, which turns the picture upright.
    const float projection[16] = {2.f / (r - l), 0.f, 0.f, 0.f,  0.f, 2.f / (t - b),     0.f,
                                  0.f,           0.f, 0.f, -1.f, 0.f, (r + l) / (l - r), (t + b) / (b - t),
                                  0.f,           1.f};
    glUseProgram(m_program.id());
    glUniformMatrix4fv(m_projection, 1, GL_FALSE, projection);
    glUniform1i(m_texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(m_vertexArray.id());
    // The vertex array does not restore this binding, and the uploads below go to whichever buffer
    // is bound.
    glBindBuffer(GL_ARRAY_BUFFER, m_vertices.id());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices.id());

    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        // Replaces the whole storage for each list; draws already issued still use the earlier
        // data.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.VtxBuffer.Size * sizeof(ImDrawVert)),
                     list.VtxBuffer.Data, GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list.IdxBuffer.Size * sizeof(ImDrawIdx)), list.IdxBuffer.Data,
                     GL_STREAM_DRAW);
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback) continue; // we add none
            // Clip rectangles are in display coordinates; taking off the display's origin and
            // scaling gives framebuffer pixels.
            const ImVec2 clipMin{(cmd.ClipRect.x - l) * scale.x, (cmd.ClipRect.y - t) * scale.y};
            const ImVec2 clipMax{(cmd.ClipRect.z - l) * scale.x, (cmd.ClipRect.w - t) * scale.y};
            // Skips empty rectangles; a negative size would be a GL error.
            if (clipMax.x <= clipMin.x || clipMax.y <= clipMin.y) continue;
            // GL counts scissor rows from the bottom: with height 600, a clip from 100 to 200
            // starts at 600 - 200 = 400.
            glScissor(static_cast<GLint>(clipMin.x), static_cast<GLint>(height - clipMax.y),
                      static_cast<GLsizei>(clipMax.x - clipMin.x),
                      static_cast<GLsizei>(clipMax.y - clipMin.y));
            glBindTexture(GL_TEXTURE_2D,
                          static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(cmd.GetTexID())));
            // With an index buffer bound, the last argument is a byte offset: index 300 of 16-bit
            // indices lies at byte 600.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                           sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(cmd.IdxOffset * sizeof(ImDrawIdx)));
            ++m_drawCalls;
        }
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

} // namespace engine
