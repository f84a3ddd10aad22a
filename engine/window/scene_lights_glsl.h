#pragma once

// The scene's lights in GLSL, one text for every shader that lights a surface, so the stand-in meshes and
// the models come out lit alike. Each goes after the version line and the defines.
namespace engine::glsl {

// The sun and the ambient light, for a vertex or a fragment shader.
inline constexpr const char* kSunLight = R"(
uniform vec3 u_sunDirection;
uniform vec3 u_sunColor;
uniform vec3 u_ambient;
vec3 sunAndAmbient(vec3 n) {
    return u_ambient + u_sunColor * max(dot(n, -u_sunDirection), 0.0);
}
)";

// Up to four point lights, fading to nothing at their range, for a fragment shader. The caller loops
// (`for i < count; if (i >= u_pointCount) break;`) so that its loop can be built for the lights it has.
inline constexpr const char* kPointLights = R"(
precision highp float;
uniform int u_pointCount;
uniform vec4 u_pointPositionRange[4];
uniform vec3 u_pointColor[4];
vec3 pointLight(int i, vec3 n, vec3 position) {
    vec3 d = u_pointPositionRange[i].xyz - position;
    float l = length(d);
    float reach = clamp(1.0 - l / u_pointPositionRange[i].w, 0.0, 1.0);
    return u_pointColor[i] * reach * reach * max(dot(n, d / max(l, 1e-4)), 0.0);
}
)";

} // namespace engine::glsl
