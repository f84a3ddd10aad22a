#include "engine/window/model_pass.h"

#include "engine/model/model.h"
#include "engine/window/shader_program.h"

#include <glm/gtc/type_ptr.hpp>

#include <cstddef>
#include <string>

namespace engine {

namespace {

// Four bones a vertex, weights as normalised bytes; the palette is a plain uniform array, which every
// GL ES 3 device holds at this size (48 matrices of the 256 vectors guaranteed).
const std::string kSkinnedVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in uvec4 a_joints;
layout(location = 4) in vec4 a_weights;
uniform mat4 u_viewProjection;
uniform mat4 u_world;
uniform mat4 u_bones[)" + std::to_string(kMaxPaletteEntries) +
                                   R"(];
uniform vec4 u_tint;
out vec3 v_position;
out vec3 v_normal;
out vec4 v_color;
out vec2 v_uv;
void main() {
    mat4 skin = a_weights.x * u_bones[a_joints.x] + a_weights.y * u_bones[a_joints.y] +
                a_weights.z * u_bones[a_joints.z] + a_weights.w * u_bones[a_joints.w];
    mat4 world = u_world * skin;
    vec4 p = world * vec4(a_position, 1.0);
    mat3 m = mat3(world);
    mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    v_position = p.xyz;
    v_normal = cofactor * a_normal;
    v_color = u_tint;
    v_uv = a_uv;
    gl_Position = u_viewProjection * p;
}
)";

} // namespace

bool ModelPass::build(const char* fragmentSource, std::string& error) {
    // The renderer's lit fragment shader, with its picture lookup switched on.
    std::string fragment = fragmentSource;
    const std::size_t line = fragment.find('\n');
    fragment.insert(line + 1, "#define TEXTURED 1\n");
    m_program = buildProgram(kSkinnedVertex.c_str(), fragment.c_str(), error);
    if (!m_program) return false;
    const GLuint p = m_program.id();
    m_viewProjection = glGetUniformLocation(p, "u_viewProjection");
    m_world = glGetUniformLocation(p, "u_world");
    m_bones = glGetUniformLocation(p, "u_bones");
    m_tint = glGetUniformLocation(p, "u_tint");
    m_flash = glGetUniformLocation(p, "u_flash");
    m_emission = glGetUniformLocation(p, "u_emission");
    m_water = glGetUniformLocation(p, "u_water");
    m_texture = glGetUniformLocation(p, "u_baseColor");
    m_textured = glGetUniformLocation(p, "u_textured");
    m_white = GlTexture::create();
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glBindTexture(GL_TEXTURE_2D, m_white.id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

const ModelPass::GpuModel& ModelPass::upload(const Model& model) {
    if (const auto it = m_models.find(&model); it != m_models.end()) return it->second;
    GpuModel& g = m_models[&model];
    g.vertexArray = GlVertexArray::create();
    g.vertices = GlBuffer::create();
    g.indices = GlBuffer::create();
    glBindVertexArray(g.vertexArray.id());
    glBindBuffer(GL_ARRAY_BUFFER, g.vertices.id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(model.vertices.size() * sizeof(ModelVertex)),
                 model.vertices.data(), GL_STATIC_DRAW);
    const auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ModelVertex), at(offsetof(ModelVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(ModelVertex), at(offsetof(ModelVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(ModelVertex), at(offsetof(ModelVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribIPointer(3, 4, GL_UNSIGNED_BYTE, sizeof(ModelVertex), at(offsetof(ModelVertex, joints)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ModelVertex),
                          at(offsetof(ModelVertex, weights)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices.id());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(model.indices.size() * sizeof(std::uint32_t)), model.indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    for (const ModelImage& image : model.images) {
        GlTexture& t = g.textures.emplace_back(GlTexture::create());
        glBindTexture(GL_TEXTURE_2D, t.id());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.rgba.empty() ? nullptr : image.rgba.data());
        // Palette pictures: a texel per colour, so no filtering across colours.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    return g;
}

int ModelPass::draw(std::span<const ModelDraw> models, const Mat4& viewProjection, MaterialLibrary& materials,
                    bool transparent) {
    int draws = 0;
    bool started = false;
    for (const ModelDraw& d : models) {
        const Model& model = *d.model;
        if (d.palette.size() < model.palette.size()) continue;
        const GpuModel* g = nullptr;
        for (std::size_t p = 0; p < model.primitives.size(); ++p) {
            const ModelPrimitive& prim = model.primitives[p];
            const ModelMaterial* own =
                prim.material >= 0 ? &model.materials[static_cast<std::size_t>(prim.material)] : nullptr;
            const MaterialLook& look = materials.look(
                d.materials.empty()
                    ? 0
                    : materials.indexOf(d.materials[std::min(p, d.materials.size() - 1)].name));
            const Color base = own ? own->baseColor : Color::white();
            const Vec4 tint(base.r * d.color.r * look.tint.r, base.g * d.color.g * look.tint.g,
                            base.b * d.color.b * look.tint.b, base.a * d.color.a * look.tint.a);
            const bool seeThrough = tint.a < 1.f || (own && own->transparent);
            if (seeThrough != transparent) continue;
            if (!started) {
                started = true;
                glUseProgram(m_program.id());
                glUniformMatrix4fv(m_viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
                glUniform1i(m_texture, 0);
                glUniform1f(m_water, 0.f);
                glActiveTexture(GL_TEXTURE0);
            }
            if (!g) {
                g = &upload(model);
                glBindVertexArray(g->vertexArray.id());
                glUniformMatrix4fv(m_world, 1, GL_FALSE, glm::value_ptr(d.world));
                glUniformMatrix4fv(m_bones, static_cast<GLsizei>(model.palette.size()), GL_FALSE,
                                   glm::value_ptr(d.palette[0]));
                glUniform1f(m_flash, d.flash);
            }
            glUniform4fv(m_tint, 1, glm::value_ptr(tint));
            glUniform1f(m_emission, look.emission);
            const int image = own ? own->image : -1;
            glBindTexture(GL_TEXTURE_2D,
                          image >= 0 ? g->textures[static_cast<std::size_t>(image)].id() : m_white.id());
            const bool twoSided = own && own->doubleSided;
            if (twoSided) glDisable(GL_CULL_FACE);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(prim.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(prim.firstIndex * sizeof(std::uint32_t)));
            if (twoSided) glEnable(GL_CULL_FACE);
            ++draws;
        }
    }
    return draws;
}

} // namespace engine
