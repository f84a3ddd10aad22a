// The sky behind the scene: one triangle over the screen that colours each pixel by its view ray, a
// gradient from the horizon up, the sun or moon as a disc where the main light comes from, and stars
// where the night sky is dark.
#pragma once

#include "engine/math/math.h"
#include "engine/window/gl_object.h"

#include <string>

namespace engine {

class RenderSettings;

class SkyPass {
public:
    bool build(std::string& error);
    // `toLight` points from the scene towards the main light (zero: no disc). One draw call.
    void draw(const Mat4& viewProjection, const RenderSettings& settings, const Vec3& toLight,
              const Vec3& lightColor);

private:
    GlProgram m_program;
    GlVertexArray m_emptyVertexArray;
    GLint m_inverse = -1, m_sky = -1, m_horizon = -1, m_below = -1, m_toLight = -1, m_lightColor = -1,
          m_disc = -1, m_stars = -1;
};

} // namespace engine
