// The renderer's sky and the pictures over mesh sides, kept apart from its mesh and sprite passes.
#include "engine/render/render_settings.h"
#include "engine/window/renderer.h"

#include <glm/gtc/type_ptr.hpp>

namespace engine {

namespace {
// The texture unit the surface pictures use; unit 0 stays free for the passes that sample nothing.
constexpr GLint kSurfaceUnit = 1;
} // namespace

void Renderer::drawSky(const RenderView& view, const Mat4& viewProjection) {
    // Without scene settings the camera's clear colour is the whole sky.
    if (!view.settings) return;
    Vec3 toLight{0.f};
    Vec3 lightColor{0.f};
    for (const LightDraw& l : view.lights)
        if (l.type == LightType::Directional) {
            toLight = -normalizedOrZero(l.direction);
            lightColor = Vec3(l.color.r, l.color.g, l.color.b) * std::min(l.intensity, 1.5f);
            break;
        }
    m_sky.draw(viewProjection, *view.settings, toLight, lightColor);
    countDraw();
}

void Renderer::buildSurfaces(MeshProgram& m) {
    const GLuint p = m.program.id();
    m.surface = glGetUniformLocation(p, "u_surface");
    m.surfaceCell = glGetUniformLocation(p, "u_surfaceCell");
    const GLint sampler = glGetUniformLocation(p, "u_surfaceTexture");
    if (sampler < 0) return; // a program without pictures
    glUseProgram(p);
    glUniform1i(sampler, kSurfaceUnit);
}

GLuint Renderer::bindSurface(const MaterialLook& look) {
    const GLuint texture = m_surfaces.texture(look.picture);
    if (!texture) return 0;
    glActiveTexture(GL_TEXTURE0 + kSurfaceUnit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glActiveTexture(GL_TEXTURE0);
    return texture;
}

} // namespace engine
