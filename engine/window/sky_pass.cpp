/*
 * Draws the sky as one oversized triangle at the far plane. The build step compiles the same
 * fragment source twice, without and with a STARS define, and keeps the uniform locations of each
 * variant. Drawing picks a variant by the star setting, sets the depth state, uploads colours and
 * light, and issues three vertices. A successful build must come before the first draw, which uses
 * its programs and vertex array.
 */
#include "engine/window/sky_pass.h"

#include "engine/render/render_settings.h"
#include "engine/window/shader_program.h"

#include <glm/gtc/type_ptr.hpp>

#include <cmath>

namespace engine {

namespace {

// The corners come from gl_VertexID: (-1,-1), (3,-1) and (-1,3), which cover the whole clip square
// without a vertex buffer. With z and w both 1 the depth lands on the far plane.
constexpr const char* kSkyVertex = R"(#version 300 es
out vec2 v_ndc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The view ray is the pixel's far point minus its near point, so the camera's position cancels
// out. The gradient follows dir.y: horizon colour at 0, full sky colour from 0.45 up. The star
// step passes only hashes of 0.9975 or more, roughly one cell in 400.
constexpr const char* kSkyFragment = R"(#version 300 es
precision highp float;
in vec2 v_ndc;
uniform mat4 u_inverseViewProjection;
uniform vec3 u_skyColor;
uniform vec3 u_horizonColor;
uniform vec3 u_belowColor;
uniform vec3 u_toLight;
uniform vec3 u_lightColor;
uniform float u_discCos;
uniform float u_stars;
out vec4 o_color;

float hash(vec3 p) {
    p = fract(p * 0.3183099 + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

void main() {
    vec4 nearPoint = u_inverseViewProjection * vec4(v_ndc, -1.0, 1.0);
    vec4 farPoint = u_inverseViewProjection * vec4(v_ndc, 1.0, 1.0);
    vec3 dir = normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
    vec3 above = mix(u_horizonColor, u_skyColor, smoothstep(0.0, 0.45, dir.y));
    float toward = dot(dir, u_toLight);
    // A glow around the light warms the sky near it (dusk), then the disc with a soft rim.
    above += u_lightColor * 0.25 * pow(max(toward, 0.0), 8.0);
    if (u_discCos < 1.0) above = mix(above, u_lightColor * 1.4, smoothstep(u_discCos - 0.00015, u_discCos, toward));
#ifdef STARS
    {
        // Stars on a fixed grid of directions; fewer near the horizon, where haze hides them.
        vec3 cell = floor(dir * 260.0);
        float h = hash(cell);
        float star = step(0.9975, h) * smoothstep(0.05, 0.3, dir.y) * (0.5 + 0.5 * fract(h * 91.0));
        above += vec3(star * u_stars);
    }
#endif
    // Below the horizon the view meets far ground.
    o_color = vec4(dir.y < 0.0 ? mix(u_horizonColor, u_belowColor, smoothstep(0.0, 0.2, -dir.y)) : above, 1.0);
}
)";

Vec3 rgb(const Color& c, float scale = 1.f) {
    return {c.r * scale, c.g * scale, c.b * scale};
}

} // namespace

bool SkyPass::build(std::string& error) {
    // Two programs: a software rasteriser pays for the stars' hash on every pixel, even at 0 stars.
    for (std::size_t i = 0; i < m_programs.size(); ++i) {
        std::string fragment = kSkyFragment;
        // GLSL requires #version to come first, so the define goes in just after the first
        // newline.
        if (i == 1) fragment.insert(fragment.find('\n') + 1, "#define STARS 1\n");
        Program& program = m_programs[i];
        program.program = buildProgram(kSkyVertex, fragment.c_str(), error);
        if (!program.program) return false;
        const GLuint p = program.program.id();
        // A uniform the compiler drops has location -1, and GL ignores writes to it. So draw can
        // set u_stars on both variants, though only the second one reads it.
        program.inverse = glGetUniformLocation(p, "u_inverseViewProjection");
        program.sky = glGetUniformLocation(p, "u_skyColor");
        program.horizon = glGetUniformLocation(p, "u_horizonColor");
        program.below = glGetUniformLocation(p, "u_belowColor");
        program.toLight = glGetUniformLocation(p, "u_toLight");
        program.lightColor = glGetUniformLocation(p, "u_lightColor");
        program.disc = glGetUniformLocation(p, "u_discCos");
        program.stars = glGetUniformLocation(p, "u_stars");
    }
    m_emptyVertexArray = GlVertexArray::create();
    return true;
}

void SkyPass::draw(const Mat4& viewProjection, const RenderSettings& settings, const Vec3& toLight,
                   const Vec3& lightColor) {
    // With fog on, the horizon and the part below it both take the fog colour, so the lower half
    // is one flat colour.
    const Color horizon = settings.fog ? settings.fogColor : settings.skyHorizonColor;
    // Drawn after the opaque scene at the far plane: the depth test leaves only the pixels nothing
    // covers, so the sky's shader runs once for each of them and never under a building.
    glEnable(GL_DEPTH_TEST);
    // The triangle's depth equals a depth buffer cleared to 1, so a strict GL_LESS would reject
    // the whole sky.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    const Program& m = m_programs[settings.stars > 0.f ? 1 : 0];
    glUseProgram(m.program.id());
    glUniformMatrix4fv(m.inverse, 1, GL_FALSE, glm::value_ptr(glm::inverse(viewProjection)));
    glUniform3fv(m.sky, 1, glm::value_ptr(rgb(settings.skyColor)));
    glUniform3fv(m.horizon, 1, glm::value_ptr(rgb(horizon)));
    // Below the horizon the view meets far ground: all fog when there is fog, else a darker horizon.
    glUniform3fv(m.below, 1, glm::value_ptr(settings.fog ? rgb(settings.fogColor) : rgb(horizon, 0.85f)));
    glUniform3fv(m.toLight, 1, glm::value_ptr(toLight));
    glUniform3fv(m.lightColor, 1, glm::value_ptr(lightColor));
    // sunSize is the disc's full width in degrees, so half of it gives the limit: 2 degrees become
    // cos(1 degree), about 0.99985. The shader compares this with a dot product, so toLight must
    // have unit length. The value 2 lies above any cosine and switches the disc off.
    const bool disc = settings.sunSize > 0.f && glm::dot(toLight, toLight) > 0.f;
    glUniform1f(m.disc, disc ? std::cos(glm::radians(settings.sunSize * 0.5f)) : 2.f);
    glUniform1f(m.stars, clamp01(settings.stars));
    glBindVertexArray(m_emptyVertexArray.id());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // glClear obeys the depth mask, so leaving it off would keep the next frame's depth clear from
    // working. The depth function, culling and blending stay as set above.
    glDepthMask(GL_TRUE);
}

} // namespace engine
