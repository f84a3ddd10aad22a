// The sky behind the scene: one triangle over the screen that colours each pixel by its view ray, a
// gradient from the horizon up, the sun or moon as a disc where the main light comes from, and stars
// where the night sky is dark.
#pragma once

#include "engine/math/math.h"
#include "engine/window/gl_object.h"

#include <array>
#include <string>

namespace engine {

class RenderSettings;

class SkyPass {
public:
    bool build(std::string& error);
    // `toLight` points from the scene towards the main light (zero: no disc). One draw call, after the
    // opaque scene: it fills what the depth buffer still has at the far plane.
    void draw(const Mat4& viewProjection, const RenderSettings& settings, const Vec3& toLight,
              const Vec3& lightColor);

private:
    struct Program {
        GlProgram program;
        GLint inverse = -1, sky = -1, horizon = -1, below = -1, toLight = -1, lightColor = -1, disc = -1,
              stars = -1;
    };
    std::array<Program, 2> m_programs; // without stars, with them
    GlVertexArray m_emptyVertexArray;
};

} // namespace engine
