/*
 * Draws a scene through one camera with OpenGL ES 3. build() compiles a mesh shader per kind of
 * surface and number of point lights and uploads the unit shapes. Each render() then culls and
 * batches the meshes, streams their instances into one shared buffer, fills m_scene with camera,
 * lights and fog, and draws models, meshes, sky and sprites in that order, opaque before
 * see-through. m_scene must be filled before the mesh passes, because its light count chooses
 * their shader and its values are copied into a program when the frame first uses it. The passes
 * share GL's depth, blend and cull state, so each sets what it needs before drawing.
 */
#include "engine/window/renderer.h"

#include "engine/model/model.h"
#include "engine/physics/physics_world.h"
#include "engine/render/particles.h"
#include "engine/render/render_settings.h"
#include "engine/window/primitive_geometry.h"
#include "engine/window/scene_lights_glsl.h"
#include "engine/window/shader_program.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <string>

namespace engine {

namespace {

// Sizes the point light arrays sent to the shaders, whose own default of POINT_LIGHTS is also 4. A
// frame can hold 0 to 4 lights and that count is added to a program index, so kLightCounts must be
// larger than this.
constexpr int kMaxPointLights = 4;

// Locations 0 and 1 advance per vertex, 2 to 6 per instance; uploadMesh and instanceAttributes use
// the same numbers and must change with them. The unit shapes span -0.5 to 0.5, so a world
// column's length is the shape's size in metres along that axis: a box scaled by 6 on x gives
// v_local.x from 0 to 6.
constexpr const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_world0;
layout(location = 3) in vec4 a_world1;
layout(location = 4) in vec4 a_world2;
layout(location = 5) in vec4 a_world3;
layout(location = 6) in vec4 a_color;
uniform mat4 u_viewProjection;
out vec3 v_position;
out vec3 v_normal;
out vec4 v_color;
out vec3 v_local;
flat out vec3 v_extent; // one value per shape, so the bay count cannot flip between pixels
out vec3 v_objectNormal;
void main() {
    mat4 world = mat4(a_world0, a_world1, a_world2, a_world3);
    vec4 p = world * vec4(a_position, 1.0);
    // The cofactor matrix is the inverse transpose up to scale: right for stretched shapes, and cheap.
    mat3 m = mat3(world);
    mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    v_position = p.xyz;
    v_normal = cofactor * a_normal;
    v_color = a_color;
    // Metres from the shape's lower corner along its own axes, for pictures laid over its sides.
    v_extent = vec3(length(world[0].xyz), length(world[1].xyz), length(world[2].xyz));
    v_local = (a_position + 0.5) * v_extent;
    v_objectNormal = a_normal;
    gl_Position = u_viewProjection * p;
}
)";

// Compiled once per kind of surface and number of point lights (SURFACE, WATER, POINT_LIGHTS): a
// software rasteriser runs both sides of every branch for every pixel, so what a surface does not need
// must not be in its shader at all. The model pass builds it with TEXTURED and the defaults.
constexpr const char* kMeshFragment = R"(
precision highp float;
#ifndef POINT_LIGHTS
#define POINT_LIGHTS 4
#endif
in vec3 v_position;
in vec3 v_normal;
in vec4 v_color;
#ifdef SURFACE
in vec3 v_local;
flat in vec3 v_extent;
in vec3 v_objectNormal;
#endif
uniform vec3 u_cameraPosition;
uniform vec4 u_fog; // linear: scale, offset; exponential: base-2 rate per metre, per square metre
uniform vec3 u_fogColor;
uniform vec3 u_skyColor;
uniform vec3 u_horizonColor;
uniform float u_emission;
uniform float u_seconds;
#ifdef TEXTURED
in vec2 v_uv;
uniform sampler2D u_baseColor;
uniform float u_flash;
#endif
#ifdef SURFACE
uniform sampler2D u_surfaceTexture;
uniform vec4 u_surface;     // unused, glow of the picture's alpha, the scene's night lights
uniform vec4 u_surfaceCell; // metres of one bay across and up, bays across and up the picture
#endif
out vec4 o_color;

#ifdef SURFACE
// The picture over a side: a whole number of bays per wall so windows never break at a corner.
vec4 surfaceTexel() {
    vec3 an = abs(v_objectNormal);
    float across = an.x > 0.5 ? v_local.z : v_local.x;
    float width = an.x > 0.5 ? v_extent.z : v_extent.x;
    vec2 bays = max(vec2(1.0), floor(vec2(width, v_extent.y) / u_surfaceCell.xy + 0.5));
    vec2 uv = vec2(across / width, v_local.y / v_extent.y) * bays / u_surfaceCell.zw;
    // Tops and bottoms stay plain.
    return an.y > 0.5 ? vec4(1.0, 1.0, 1.0, 0.0) : texture(u_surfaceTexture, vec2(uv.x, 1.0 - uv.y));
}
#endif

// Every fog mode in one expression (the unused terms are zero), as RenderSettings::fogAmount.
float fogAmount(float d) {
    return clamp(clamp(d * u_fog.x + u_fog.y, 0.0, 1.0) + 1.0 - exp2(-d * (u_fog.z + d * u_fog.w)), 0.0, 1.0);
}

void main() {
    vec4 albedo = v_color;
#ifdef TEXTURED
    albedo *= texture(u_baseColor, v_uv);
#endif
    vec3 n = normalize(v_normal);
    vec3 toEye = u_cameraPosition - v_position;
    float distance = length(toEye);
#ifdef WATER
    vec3 eye = toEye / max(distance, 1e-4);
    {
        vec2 p = v_position.xz;
        float t = u_seconds;
        // Far ripples are finer than a pixel: fade them before they shimmer.
        float ripple = 1.0 / (1.0 + distance * 0.015);
        n = normalize(n + ripple * vec3(0.05 * sin(p.x * 0.9 + t * 1.7) + 0.03 * sin((p.x + p.y) * 1.7 + t * 2.3), 0.0,
                               0.05 * cos(p.y * 1.1 + t * 1.3) + 0.03 * cos((p.x - p.y) * 1.3 - t * 1.9)));
    }
#endif
    vec3 light = sunAndAmbient(n);
#if POINT_LIGHTS > 0
    for (int i = 0; i < POINT_LIGHTS; ++i) {
        if (i >= u_pointCount) break;
        light += pointLight(i, n, v_position);
    }
#endif
    vec3 base = albedo.rgb;
    vec3 glow = vec3(0.0);
#ifdef SURFACE
    vec4 texel = surfaceTexel();
    base *= texel.rgb;
    glow = vec3(1.0, 0.82, 0.5) * texel.a * u_surface.y * u_surface.z;
#endif
    vec3 color = mix(base * light, base, u_emission) + glow;
#ifdef TEXTURED
    color = mix(color, vec3(1.0), clamp(u_flash, 0.0, 1.0));
#endif
    float alpha = albedo.a;
#ifdef WATER
    vec3 r = reflect(-eye, n);
    vec3 sky = mix(u_horizonColor, u_skyColor, clamp(r.y * 2.0, 0.0, 1.0));
    float fresnel = 0.15 + 0.85 * pow(1.0 - max(dot(n, eye), 0.0), 4.0);
    color = mix(color, sky, fresnel * 0.8);
    vec3 h = normalize(eye - u_sunDirection);
    color += u_sunColor * pow(max(dot(n, h), 0.0), 120.0);
    alpha = mix(alpha, 1.0, fresnel);
#endif
    o_color = vec4(mix(color, u_fogColor, fogAmount(distance)), alpha);
}
)";

// Builds a camera-aligned square around each sprite's centre. Corners lie at -0.5 and 0.5, so the
// size in w is the full side length, and v_offset runs from -1 to 1 across it.
constexpr const char* kSpriteVertex = R"(#version 300 es
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 a_positionSize;
layout(location = 2) in vec4 a_color;
uniform mat4 u_viewProjection;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_offset;
out vec4 v_color;
void main() {
    vec3 p = a_positionSize.xyz + (u_right * a_corner.x + u_up * a_corner.y) * a_positionSize.w;
    v_offset = a_corner * 2.0;
    v_color = a_color;
    gl_Position = u_viewProjection * vec4(p, 1.0);
}
)";

// r falls from 1 at the centre to 0 at the edge of the inscribed circle, so the square's corners
// vanish. A particle is at full strength while r is at least 0.6, the inner 40% of its radius; a
// flare peaks at 1 + 0.5 = 1.5 in the centre and drops off steeply.
constexpr const char* kSpriteFragment = R"(#version 300 es
precision mediump float;
in vec2 v_offset;
in vec4 v_color;
uniform float u_glow;
out vec4 o_color;
void main() {
    float r = clamp(1.0 - length(v_offset), 0.0, 1.0);
    float shape = u_glow > 0.5 ? r * r * r + 0.5 * pow(r, 12.0) : smoothstep(0.0, 0.6, r);
    o_color = vec4(v_color.rgb, v_color.a * shape);
}
)";

// Ordered for a four-vertex triangle strip: lower left, lower right, upper left, upper right.
const float kCorners[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};

// Drops alpha; a light's intensity passed as the scale may push the parts above 1.
Vec3 rgb(const Color& c, float scale = 1.f) {
    return {c.r * scale, c.g * scale, c.b * scale};
}

// Grows a streamed buffer to fit, orphaning the old storage so the driver never waits on last frame.
void stream(GLuint buffer, const void* data, std::size_t bytes, std::size_t& capacity) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // At least doubling keeps a slowly growing scene from resizing each frame: from 1000 bytes, a
    // need of 1200 gives 2000, while a need of 5000 gives 5000.
    if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

// Points the instance attributes at one batch's first entry. ES 3.0 has no draw call that takes a
// base instance, so the offset has to go into the pointers. The target vertex array and the
// instance buffer must both be bound, since the pointers are recorded in the one and refer to the
// other.
void instanceAttributes(std::size_t firstInstance) {
    const std::size_t base = firstInstance * sizeof(MeshInstance);
    // A mat4 does not fit one attribute, so its four columns take locations 2 to 5, 16 bytes
    // apart.
    for (GLuint column = 0; column < 4; ++column)
        glVertexAttribPointer(2 + column, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                              reinterpret_cast<const void*>(base + column * sizeof(Vec4)));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                          reinterpret_cast<const void*>(base + offsetof(MeshInstance, color)));
}

// Opaque passes write depth; see-through ones blend over it without writing it.
void setDepthAndBlend(bool transparent) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW); // the left-handed view keeps clockwise front faces clockwise on screen
    if (transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
}

} // namespace

// Needs a current GL context. When a shader fails to build the half-made renderer is destroyed and
// null returned, with the reason in `error`.
std::unique_ptr<Renderer> Renderer::create(const Content* content, std::string& error) {
    auto r = std::make_unique<Renderer>(content);
    if (!r->build(error)) return nullptr;
    return r;
}

// The list fills Uniforms by position, so its order must match the order of the struct's fields. A
// uniform that a build does not use gets -1, which GL ignores when it is set; that is why one
// applySceneUniforms serves all the builds.
Renderer::Uniforms Renderer::locate(GLuint p) {
    auto at = [p](const char* name) { return glGetUniformLocation(p, name); };
    return {at("u_viewProjection"),     at("u_cameraPosition"), at("u_sunDirection"),
            at("u_sunColor"),           at("u_ambient"),        at("u_pointCount"),
            at("u_pointPositionRange"), at("u_pointColor"),     at("u_fog"),
            at("u_fogColor"),           at("u_skyColor"),       at("u_horizonColor"),
            at("u_emission"),           at("u_seconds")};
}

bool Renderer::build(std::string& error) {
    for (int shading = 0; shading < kShadings; ++shading)
        for (int lights = 0; lights < kLightCounts; ++lights) {
            // The #version line must come first in the source, so the fragment text has none of
            // its own and the defines follow it here. The shared light functions go in before
            // kMeshFragment because its main() calls them.
            std::string fragment = "#version 300 es\n#define POINT_LIGHTS " + std::to_string(lights) + "\n";
            if (shading == static_cast<int>(Shading::Surface)) fragment += "#define SURFACE 1\n";
            if (shading == static_cast<int>(Shading::Water)) fragment += "#define WATER 1\n";
            fragment = fragment + glsl::kPointLights + glsl::kSunLight + kMeshFragment;
            // The same index as in useMeshProgram: one run of kLightCounts programs per shading,
            // so shading 1 with 2 lights sits at kLightCounts + 2.
            MeshProgram& m = m_meshPrograms[static_cast<std::size_t>(shading * kLightCounts + lights)];
            m.program = buildProgram(kMeshVertex, fragment.c_str(), error);
            if (!m.program) return false;
            m.u = locate(m.program.id());
            buildSurfaces(m);
        }
    m_spriteProgram = buildProgram(kSpriteVertex, kSpriteFragment, error);
    if (!m_spriteProgram || !m_sky.build(error)) return false;
    if (!m_models.build(error)) return false;

    m_spriteViewProjection = glGetUniformLocation(m_spriteProgram.id(), "u_viewProjection");
    m_spriteRight = glGetUniformLocation(m_spriteProgram.id(), "u_right");
    m_spriteUp = glGetUniformLocation(m_spriteProgram.id(), "u_up");
    m_spriteGlow = glGetUniformLocation(m_spriteProgram.id(), "u_glow");

    // Created before the meshes are uploaded, because each mesh's vertex array refers to this
    // buffer for its instance attributes.
    m_instanceBuffer = GlBuffer::create();
    // The first half of m_meshes holds the full shapes, the second half the coarse ones at the
    // same offsets. Shapes without a coarse form leave their second slot empty, so a batch must
    // not ask for one there.
    for (std::size_t i = 0; i < m_meshes.size() / 2; ++i) {
        uploadMesh(static_cast<PrimitiveMesh>(i), false);
        if (hasCoarseForm(static_cast<PrimitiveMesh>(i))) uploadMesh(static_cast<PrimitiveMesh>(i), true);
    }

    m_spriteVertexArray = GlVertexArray::create();
    m_spriteCorners = GlBuffer::create();
    m_spriteBuffer = GlBuffer::create();
    glBindVertexArray(m_spriteVertexArray.id());
    glBindBuffer(GL_ARRAY_BUFFER, m_spriteCorners.id());
    glBufferData(GL_ARRAY_BUFFER, sizeof(kCorners), kCorners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, m_spriteBuffer.id());
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Sprite), nullptr);
    // A divisor of 1 advances the attribute once per sprite instead of once per corner.
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Sprite),
                          reinterpret_cast<const void*>(sizeof(Vec4)));
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);
    // Only a starting size: the list grows when needed, and clearing it each frame keeps its
    // storage.
    m_sprites.reserve(1024);
    return true;
}

void Renderer::uploadMesh(PrimitiveMesh mesh, bool coarse) {
    const MeshGeometry g = buildPrimitive(mesh, coarse);
    GpuMesh& m = m_meshes[static_cast<std::size_t>(mesh) + (coarse ? m_meshes.size() / 2 : 0)];
    m.vertexArray = GlVertexArray::create();
    m.vertices = GlBuffer::create();
    m.indices = GlBuffer::create();
    m.indexCount = static_cast<GLsizei>(g.indices.size());
    glBindVertexArray(m.vertexArray.id());
    glBindBuffer(GL_ARRAY_BUFFER, m.vertices.id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(MeshVertex)),
                 g.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    // The index buffer binding is part of the vertex array's state, so it must be made while that
    // array is bound; drawing later needs only the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices.id());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * sizeof(std::uint16_t)),
                 g.indices.data(), GL_STATIC_DRAW);
    // The attribute pointers take whichever array buffer is bound when they are set, so the
    // instance buffer has to replace the vertex buffer before instanceAttributes runs.
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer.id());
    for (GLuint a = 2; a <= 6; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    instanceAttributes(0);
    glBindVertexArray(0);
}

void Renderer::render(const RenderView& view, int width, int height, float seconds,
                      const PhysicsWorld* physics) {
    m_stats = {};
    glViewport(0, 0, width, height);
    // The main camera wins, then the first of the list; with neither, the frame is just cleared to
    // black.
    const Camera* camera =
        view.mainCamera ? view.mainCamera : (view.cameras.empty() ? nullptr : view.cameras.front());
    const Color clear = camera ? camera->clearColor : Color::black();
    glClearColor(clear.r, clear.g, clear.b, 1.f);
    // glClear obeys the depth mask: with writing off, the old depths would stay and hide parts of
    // the new frame.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Also keeps a window of no height from dividing by zero in the aspect ratio below.
    if (!camera || width <= 0 || height <= 0) return;

    Mat4 viewMatrix = camera->viewMatrix();
    // View space has the eye at its origin: a turn there turns the camera in place.
    if (m_viewTurn != 0.f)
        viewMatrix = glm::rotate(Mat4(1.f), glm::radians(-m_viewTurn), Vec3(0.f, 1.f, 0.f)) * viewMatrix;
    const Mat4 viewProjection =
        camera->projectionMatrix(static_cast<float>(width) / static_cast<float>(height)) * viewMatrix;
    const Vec3 eye = camera->transform().position();
    // A new number marks the uniforms in all mesh programs as stale, so useMeshProgram sends them
    // again on first use.
    ++m_frame;

    m_batcher.build(m_culling.visible(interpolated<MeshDraw>(view.meshes, m_movedMeshes, physics),
                                      viewProjection, eye, view.settings),
                    m_materials, eye, coarseBeyond(*camera, height));
    // May refer to m_movedModels, which must stay untouched until the last drawModels call, since
    // the model pass reads these draws again there.
    const auto models = interpolated<ModelDraw>(view.models, m_movedModels, physics);
    const bool pointLights = std::any_of(view.lights.begin(), view.lights.end(),
                                         [](const LightDraw& l) { return l.type != LightType::Directional; });
    m_models.prepare(models, viewProjection, m_materials, pointLights);
    const auto instances = m_batcher.instances();
    // One upload holds the instances of all batches, opaque and see-through; each batch then draws
    // its own range from b.first on.
    stream(m_instanceBuffer.id(), instances.data(), instances.size_bytes(), m_instanceCapacity);
    // Must come before the mesh passes: they choose their shader by the number of lights counted
    // here.
    gatherSceneUniforms(view, viewProjection, eye, seconds);
    // Opaque first, near to far; the sky after them fills only the pixels they left, then what is
    // see-through blends over both.
    drawModels(models, viewProjection, false);
    drawMeshes(view, false);
    drawSky(view, viewProjection);
    drawMeshes(view, true);
    drawModels(models, viewProjection, true);
    drawSprites(view, viewProjection, eye, *camera);
    glBindVertexArray(0);
}

// Round shapes less than this many pixels in radius draw coarse: the segments' corners stay under a pixel.
constexpr float kCoarseBelowPixels = 10.f;

// The distance, per metre of radius, at which a round shape shrinks to kCoarseBelowPixels. At 1080
// pixels high and a 60 degree field of view, one metre at one metre away covers 540 / tan(30°),
// about 935 pixels, so the result is about 93.5: a sphere of radius 0.5 reaches the limit near 47
// metres.
float Renderer::coarseBeyond(const Camera& camera, int height) {
    const float pixelsPerUnitAtOneMetre =
        0.5f * static_cast<float>(height) / std::tan(glm::radians(camera.fieldOfView) * 0.5f);
    return pixelsPerUnitAtOneMetre / kCoarseBelowPixels;
}

// Physics steps at 50 Hz: drawn at their simulated pose, bodies would stand still one 60 Hz frame in six.
template <class Draw>
std::span<const Draw> Renderer::interpolated(std::span<const Draw> draws, std::vector<Draw>& moved,
                                             const PhysicsWorld* physics) {
    // With nothing in motion the caller's own draws are returned uncopied. Otherwise the result
    // refers to `moved`, and holds only until that vector is filled again.
    if (!physics || !physics->bodiesInMotion()) return draws;
    moved.assign(draws.begin(), draws.end());
    for (Draw& d : moved)
        d.world = physics->drawMatrix(d.entity, d.world);
    return moved;
}

void Renderer::drawModels(std::span<const ModelDraw> models, const Mat4& viewProjection, bool transparent) {
    if (models.empty()) return;
    setDepthAndBlend(transparent);
    m_stats.drawCalls += m_models.draw(viewProjection, m_materials, transparent);
    // Both passes draw from the same prepared instances, so counting them in the opaque pass alone
    // keeps a model from being counted twice.
    if (!transparent) m_stats.models += m_models.drawnModels();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void Renderer::gatherSceneUniforms(const RenderView& view, const Mat4& viewProjection, const Vec3& eye,
                                   float seconds) {
    SceneUniforms& u = m_scene;
    // Clears the last frame's lights and fog, since the code below writes only what this view has.
    u = {};
    u.viewProjection = viewProjection;
    u.eye = eye;
    u.seconds = seconds;
    bool haveSun = false;
    // A point light whose reach is all outside the view lights no pixel: one shader with fewer lights.
    const std::array<Vec4, 6> planes = frustumPlanes(viewProjection);
    for (const LightDraw& l : view.lights) {
        if (l.type == LightType::Directional) {
            // The first directional light in the list is the sun; further ones add nothing.
            if (haveSun) continue;
            haveSun = true;
            u.sunDirection = normalizedOrZero(l.direction);
            u.sunColor = rgb(l.color, l.intensity);
        } else if (u.points < kMaxPointLights && !sphereOutside(planes, l.position, l.range)) {
            const auto i = static_cast<std::size_t>(u.points++);
            // A range of zero or less is stored as one centimetre, so the shader does not receive
            // a zero range.
            u.pointPositionRange[i] = Vec4(l.position, std::max(l.range, 0.01f));
            u.pointColor[i] = rgb(l.color, l.intensity);
        }
    }
    const RenderSettings* s = view.settings;
    u.ambient = rgb(s ? s->ambientLight : Color{0.2f, 0.2f, 0.2f, 1.f});
    if (s && s->fog) {
        // The shader's one expression: clamp(d * x + y) + 1 - 2^(-d * (z + d * w)).
        constexpr float kLog2E = 1.44269504f;
        // Each mode fills only its own terms and leaves the others at zero. Linear from 20 to 120
        // metres gives x = 0.01 and y = -0.2, so at 70 metres the fog is 0.7 - 0.2 = 0.5.
        switch (s->fogMode) {
        case FogMode::Linear: {
            const float span = s->fogEndDistance - s->fogStartDistance;
            // No span: all fog from the end on, a step a tenth of a millimetre wide.
            u.fog = span > 0.f ? Vec4(1.f / span, -s->fogStartDistance / span, 0.f, 0.f)
                               : Vec4(1e4f, 1.f - s->fogEndDistance * 1e4f, 0.f, 0.f);
            break;
        }
        // Multiplying by log2(e) turns e^(-density * d) into a power of two. Density 0.01 at 100
        // metres gives 1 - 2^-1.443, about 0.63, the same as 1 - e^-1.
        case FogMode::Exponential:
            u.fog = Vec4(0.f, 0.f, s->fogDensity * kLog2E, 0.f);
            break;
        // The shader multiplies w by the distance twice, so the density is squared here to give
        // e^(-(density * d)^2).
        case FogMode::ExponentialSquared:
            u.fog = Vec4(0.f, 0.f, 0.f, s->fogDensity * s->fogDensity * kLog2E);
            break;
        }
    }
    const RenderSettings defaults;
    const RenderSettings& look = s ? *s : defaults;
    u.fogColor = rgb(look.fogColor);
    u.skyColor = rgb(look.skyColor);
    // With fog on, the horizon takes the fog's colour, so distant ground fades into a sky of the
    // same colour. Water reflects this colour too.
    u.horizonColor = rgb(look.fog ? look.fogColor : look.skyHorizonColor);

    // The model pass lights with the same uniform names, in its own builds; its fog keeps the mode,
    // density, start and end.
    const Vec4 modelFog{s && s->fog ? 1.f + static_cast<float>(s->fogMode) : 0.f, s ? s->fogDensity : 0.f,
                        s ? s->fogStartDistance : 0.f, s ? s->fogEndDistance : 0.f};
    // Skipped entirely in a frame without models. The uniform locations are looked up in the first
    // frame that has some and kept from then on.
    for (std::size_t i = 0; !view.models.empty() && i < m_modelUniforms.size(); ++i) {
        if (!m_modelUniformsFound) m_modelUniforms[i] = locate(m_models.programs()[i]);
        glUseProgram(m_models.programs()[i]);
        applySceneUniforms(m_modelUniforms[i]);
        // Must follow applySceneUniforms, which has just written the mesh shaders' packing into
        // the same uniform. Here x is 0 for no fog or 1 plus the mode, followed by density, start
        // and end.
        glUniform4fv(m_modelUniforms[i].fog, 1, glm::value_ptr(modelFog));
    }
    if (!view.models.empty()) m_modelUniformsFound = true;
}

// Writes to whichever program is current, so callers must call glUseProgram first.
void Renderer::applySceneUniforms(const Uniforms& u) const {
    const SceneUniforms& s = m_scene;
    glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, glm::value_ptr(s.viewProjection));
    glUniform3fv(u.cameraPosition, 1, glm::value_ptr(s.eye));
    glUniform1f(u.seconds, s.seconds);
    glUniform3fv(u.sunDirection, 1, glm::value_ptr(s.sunDirection));
    glUniform3fv(u.sunColor, 1, glm::value_ptr(s.sunColor));
    glUniform1i(u.pointCount, s.points);
    // Sends all the slots whatever the count; u_pointCount tells the shader where to stop.
    glUniform4fv(u.pointPositionRange, kMaxPointLights, glm::value_ptr(s.pointPositionRange[0]));
    glUniform3fv(u.pointColor, kMaxPointLights, glm::value_ptr(s.pointColor[0]));
    glUniform3fv(u.ambient, 1, glm::value_ptr(s.ambient));
    glUniform4fv(u.fog, 1, glm::value_ptr(s.fog));
    glUniform3fv(u.fogColor, 1, glm::value_ptr(s.fogColor));
    glUniform3fv(u.skyColor, 1, glm::value_ptr(s.skyColor));
    glUniform3fv(u.horizonColor, 1, glm::value_ptr(s.horizonColor));
}

Renderer::MeshProgram& Renderer::useMeshProgram(Shading shading) {
    MeshProgram& m =
        m_meshPrograms[static_cast<std::size_t>(static_cast<int>(shading) * kLightCounts + m_scene.points)];
    glUseProgram(m.program.id());
    // Uniform values stay with their program, so the scene's are sent once per program and frame,
    // however many batches share it. A change to m_scene after a program's first use would not
    // reach it until the next frame.
    if (m.frame != m_frame) {
        m.frame = m_frame;
        applySceneUniforms(m.u);
    }
    return m;
}

void Renderer::drawMeshes(const RenderView& view, bool transparent) {
    setDepthAndBlend(transparent);
    const float nightLights = view.settings ? clamp01(view.settings->nightLights) : 0.f;
    for (const DrawBatch& b : m_batcher.batches()) {
        if (b.transparent != transparent) continue;
        const MaterialLook& look = m_materials.look(b.material);
        // Water takes no picture, and a look for which bindSurface gives 0 falls back to the plain
        // shader, so the surface uniforms below are set only for the build that has them.
        const GLuint picture = look.water ? 0 : bindSurface(look);
        const Shading shading = look.water ? Shading::Water : picture ? Shading::Surface : Shading::Plain;
        const MeshProgram& program = useMeshProgram(shading);
        glUniform1f(program.u.emission, look.emission);
        if (picture) {
            // The shader multiplies the picture's alpha by glow and night lights, so lit windows
            // show only when both are above zero.
            glUniform4f(program.surface, 1.f, look.glow, nightLights, 0.f);
            glUniform4f(program.surfaceCell, look.cell.x, look.cell.y, look.cells.x, look.cells.y);
        }
        const GpuMesh& mesh =
            m_meshes[static_cast<std::size_t>(b.mesh) + (b.coarse ? m_meshes.size() / 2 : 0)];
        glBindVertexArray(mesh.vertexArray.id());
        glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer.id());
        // The vertex array still holds the offsets of the last batch drawn with this shape, so
        // they are set again for each batch.
        instanceAttributes(b.first);
        // Flat shapes are seen from both sides (a quad turned away, a plane from below).
        const bool flat = b.mesh == PrimitiveMesh::Plane || b.mesh == PrimitiveMesh::Quad;
        if (flat) glDisable(GL_CULL_FACE);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr,
                                static_cast<GLsizei>(b.count));
        if (flat) glEnable(GL_CULL_FACE);
        countDraw();
        // A box has 36 indices, so 10 of them count as 36 / 3 * 10 = 120 triangles.
        m_stats.triangles += mesh.indexCount / 3 * static_cast<int>(b.count);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Set rather than added, so the second, see-through pass writes the same totals again instead
    // of doubling them.
    m_stats.batches = static_cast<int>(m_batcher.batches().size());
    m_stats.meshes = static_cast<int>(view.meshes.size());
    m_stats.visibleMeshes = static_cast<int>(m_batcher.instances().size());
}

void Renderer::drawSprites(const RenderView& view, const Mat4& viewProjection, const Vec3& eye,
                           const Camera& camera) {
    m_sprites.clear();
    for (const ParticleDraw& d : view.particles)
        for (const Particle& p : d.particles->live()) {
            // Fades evenly over the particle's life: at 1.5 of 2 seconds a quarter of its alpha is
            // left. Without a lifetime it does not fade, which also avoids a division by zero.
            const float fade = p.lifetime > 0.f ? clamp01(1.f - p.age / p.lifetime) : 1.f;
            m_sprites.push_back(
                {Vec4(p.position, p.size), Vec4(p.color.r, p.color.g, p.color.b, p.color.a * fade)});
        }
    // Particles fill the front of the list and flares the rest, so this count splits one buffer
    // into two draws with different blending.
    const std::size_t particleCount = m_sprites.size();
    const Transform t = camera.transform();
    const Vec3 forward = t.forward();
    for (const FlareDraw& f : view.flares) {
        const float along = glm::dot(f.position - eye, forward);
        // Measured along the view direction, so flares behind the camera come out negative and are
        // dropped too.
        if (along <= camera.nearClipPlane) continue;
        // Sized with its distance so a flare keeps its size on screen, and pulled inside the far plane.
        const float distance = std::min(along, camera.farClipPlane * 0.9f);
        // Moving the flare along the line from the eye keeps its place on screen. Its size grows
        // with the same distance: at brightness 1 it is 25 metres wide at 100 metres and 50 at
        // 200, which look equally large.
        const Vec3 at = eye + glm::normalize(f.position - eye) * distance;
        m_sprites.push_back({Vec4(at, 0.25f * f.brightness * distance),
                             Vec4(f.color.r, f.color.g, f.color.b, clamp01(f.color.a * f.brightness))});
    }
    m_stats.particles = static_cast<int>(particleCount);
    m_stats.flares = static_cast<int>(m_sprites.size() - particleCount);
    if (m_sprites.empty()) return;

    stream(m_spriteBuffer.id(), m_sprites.data(), m_sprites.size() * sizeof(Sprite), m_spriteCapacity);
    glUseProgram(m_spriteProgram.id());
    glUniformMatrix4fv(m_spriteViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(m_spriteRight, 1, glm::value_ptr(t.right()));
    glUniform3fv(m_spriteUp, 1, glm::value_ptr(t.up()));
    glBindVertexArray(m_spriteVertexArray.id());
    // Left off at the end; setDepthAndBlend turns culling and the depth test back on for the next
    // mesh pass.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    // Draws a range of the sprite buffer by moving both instance pointers to its first entry, as
    // instanceAttributes does for meshes. Position with size comes first in a Sprite and the
    // colour one Vec4 later.
    auto draw = [this](std::size_t first, std::size_t count) {
        glBindBuffer(GL_ARRAY_BUFFER, m_spriteBuffer.id());
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Sprite),
                              reinterpret_cast<const void*>(first * sizeof(Sprite)));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Sprite),
                              reinterpret_cast<const void*>(first * sizeof(Sprite) + sizeof(Vec4)));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
        countDraw();
    };
    if (particleCount > 0) {
        // Particles are hidden by solid things in front of them but write no depth, so they do not
        // cut holes in each other.
        glEnable(GL_DEPTH_TEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUniform1f(m_spriteGlow, 0.f);
        draw(0, particleCount);
    }
    if (m_sprites.size() > particleCount) {
        glDisable(GL_DEPTH_TEST); // glare shows over what stands in front, as a lens would
        // Adds the light to what is already there, so overlapping flares grow brighter and their
        // order does not matter.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glUniform1f(m_spriteGlow, 1.f);
        draw(particleCount, m_sprites.size() - particleCount);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

} // namespace engine
