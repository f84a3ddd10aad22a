/*
 * Draws skinned models in instanced groups, with the bone matrices read from a texture. build()
 * runs once and compiles a program for each combination of options; each frame prepare() culls,
 * sorts and groups the models and uploads their matrices, and draw() then issues the calls for
 * either the opaque or the see-through parts. Geometry and pictures go to the GPU the first time
 * draw() needs a model. Groups keep pointers to the caller's ModelDraw entries, so these must stay
 * in place until the last draw() of the frame. Camera, fog and light uniforms are not set here;
 * programs() gives out the ids for that.
 */
#include "engine/window/model_pass.h"

#include "engine/log/log.h"
#include "engine/model/model.h"
#include "engine/window/face_vertices.h"
#include "engine/window/scene_lights_glsl.h"
#include "engine/window/shader_program.h"

#include <fmt/format.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <tuple>

namespace engine {

namespace {

// Texels across the palette texture (a power of two, so the shader splits an index with a mask and a
// shift). An instance takes two texels (its colour, its flash) and three a palette entry: the rows of
// the entry's matrix times the instance's world matrix, so the shader needs no world matrix.
constexpr int kPaletteWidthLog2 = 10;
// Texel 2500 thus lies at column 2500 & 1023 = 452 of row 2500 >> 10 = 2.
constexpr int kPaletteWidth = 1 << kPaletteWidthLog2;
// The vertex shader has this number written out as base + 2, so both must change together.
constexpr int kInstanceHeader = 2;
constexpr GLint kPaletteUnit = 2; // 0: base colour, 1: the mesh pass's surface pictures

// Four bones a vertex, weights as normalised bytes; the blended skin matrix stays three rows (a 4x3), and
// the normal goes through its cofactor, right for stretched bones too. A model whose every vertex follows
// one bone whole (low-poly parts, rotors) gets the RIGID build, a quarter of the fetches. Fog is worked
// out per vertex: on a software renderer the pixels are the cost. FACE_NORMALS models (face_vertices.h)
// bend as one piece and show one colour a face, so the face's colour, sun and ambient are worked out
// here, once, for its last vertex; the same sums the pixels would do, so they come out the same.
const std::string kSkinnedVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in uvec4 a_joints;
layout(location = 4) in vec4 a_weights;
uniform mat4 u_viewProjection;
uniform highp sampler2D u_palette;
uniform int u_first;  // texel of the group's first instance
uniform int u_stride; // texels an instance
uniform vec4 u_tint;
uniform vec3 u_cameraPosition;
uniform vec4 u_fog; // mode (0 none, 1 linear, 2 exponential, 3 squared), density, start, end
#ifdef FACE_NORMALS
uniform float u_emission;
uniform sampler2D u_baseColor;
flat out vec3 v_light;
#endif
#if !defined(FACE_NORMALS) || defined(POINT_LIGHTS)
out vec3 v_position;
#endif
#ifndef PIXEL_NORMALS
#ifdef FACE_NORMALS
flat
#endif
out vec3 v_normal;
#endif
flat out vec4 v_color;
#ifndef FACE_NORMALS
out vec2 v_uv;
#endif
out float v_fog;
flat out float v_flash;
vec4 texel(int i) {
    return texelFetch(u_palette, ivec2(i & )" +
                                   std::to_string(kPaletteWidth - 1) + ", i >> " +
                                   std::to_string(kPaletteWidthLog2) + R"(), 0);
}
float fogAmount(float d) {
    if (u_fog.x < 0.5) return 0.0;
    if (u_fog.x < 1.5) return u_fog.w > u_fog.z ? clamp((d - u_fog.z) / (u_fog.w - u_fog.z), 0.0, 1.0) : step(u_fog.w, d);
    if (u_fog.x < 2.5) return clamp(1.0 - exp(-u_fog.y * d), 0.0, 1.0);
    float e = u_fog.y * d;
    return clamp(1.0 - exp(-e * e), 0.0, 1.0);
}
void main() {
    int base = u_first + gl_InstanceID * u_stride;
    ivec4 j = ivec4(a_joints) * 3 + (base + 2);
    vec4 w = a_weights;
#ifdef RIGID
    vec4 r0 = texel(j.x), r1 = texel(j.x + 1), r2 = texel(j.x + 2);
#else
    vec4 r0 = w.x * texel(j.x) + w.y * texel(j.y) + w.z * texel(j.z) + w.w * texel(j.w);
    vec4 r1 = w.x * texel(j.x + 1) + w.y * texel(j.y + 1) + w.z * texel(j.z + 1) + w.w * texel(j.w + 1);
    vec4 r2 = w.x * texel(j.x + 2) + w.y * texel(j.y + 2) + w.z * texel(j.z + 2) + w.w * texel(j.w + 2);
#endif
    vec4 position = vec4(a_position, 1.0);
    vec3 p = vec3(dot(r0, position), dot(r1, position), dot(r2, position));
#ifndef PIXEL_NORMALS
    vec3 m0 = vec3(r0.x, r1.x, r2.x), m1 = vec3(r0.y, r1.y, r2.y), m2 = vec3(r0.z, r1.z, r2.z);
    v_normal = mat3(cross(m1, m2), cross(m2, m0), cross(m0, m1)) * a_normal;
#endif
    v_color = u_tint * texel(base);
    v_flash = clamp(texel(base + 1).x, 0.0, 1.0);
#ifdef FACE_NORMALS
    // A face's plane keeps one side to the camera, so its last corner tells for all of it.
    v_normal = normalize(v_normal);
    if (dot(v_normal, u_cameraPosition - p) < 0.0) v_normal = -v_normal;
    v_color *= textureLod(u_baseColor, a_uv, 0.0);
    v_light = sunAndAmbient(v_normal);
#ifndef POINT_LIGHTS
    vec3 color = mix(v_color.rgb * v_light, v_color.rgb, u_emission);
    v_color.rgb = mix(color, vec3(1.0), v_flash);
#endif
#endif
#if !defined(FACE_NORMALS) || defined(POINT_LIGHTS)
    v_position = p;
#endif
#ifndef FACE_NORMALS
    v_uv = a_uv;
#endif
    v_fog = fogAmount(length(u_cameraPosition - p));
    gl_Position = u_viewProjection * vec4(p, 1.0);
}
)";

// The stand-in meshes' lighting (sun, ambient, up to four point lights, fog, emission) without their
// water and wall pictures, plus the base-colour picture and the hit flash. Faces without normals get the
// face's own from how the position changes across the pixel. The point lights' loop is built only for
// frames that have some: a software renderer pays for a loop's first round even when it breaks at once.
const char* const kSkinnedFragment = R"(
precision highp float;
#if !defined(FACE_NORMALS) || defined(POINT_LIGHTS)
in vec3 v_position;
#endif
#ifndef PIXEL_NORMALS
#ifdef FACE_NORMALS
flat
#endif
in vec3 v_normal;
#endif
#ifdef FACE_NORMALS
flat in vec3 v_light;
#endif
flat in vec4 v_color;
#ifndef FACE_NORMALS
in vec2 v_uv;
#endif
in float v_fog;
flat in float v_flash;
uniform vec3 u_cameraPosition;
uniform vec3 u_fogColor;
uniform float u_emission;
uniform sampler2D u_baseColor;
out vec4 o_color;
void main() {
#if defined(FACE_NORMALS) && !defined(POINT_LIGHTS)
    // Lit whole in the vertex shader: only the fog is left.
    o_color = vec4(mix(v_color.rgb, u_fogColor, v_fog), v_color.a);
#else
#ifdef FACE_NORMALS
    vec4 albedo = v_color;
    vec3 n = v_normal;
    vec3 light = v_light;
#else
    // No mipmaps: level 0 is what a plain lookup reads too, without working out a level per pixel.
    vec4 albedo = v_color * textureLod(u_baseColor, v_uv, 0.0);
#ifdef PIXEL_NORMALS
    vec3 n = normalize(cross(dFdx(v_position), dFdy(v_position)));
    if (dot(n, u_cameraPosition - v_position) < 0.0) n = -n;
#else
    vec3 n = normalize(v_normal);
#endif
    vec3 light = sunAndAmbient(n);
#endif
#ifdef POINT_LIGHTS
    for (int i = 0; i < 4; ++i) {
        if (i >= u_pointCount) break;
        light += pointLight(i, n, v_position);
    }
#endif
    vec3 color = mix(albedo.rgb * light, albedo.rgb, u_emission);
    color = mix(color, vec3(1.0), v_flash);
    o_color = vec4(mix(color, u_fogColor, v_fog), albedo.a);
#endif
}
)";

// The six planes of the view volume, pointing in (a point is inside when dot(plane, (p, 1)) >= 0).
std::array<Vec4, 6> frustumPlanes(const Mat4& m) {
    // glm indexes by column first, so a row is gathered across the four columns.
    const auto row = [&](int r) { return Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    // Clip space keeps x, y and z between -w and w, so each axis gives two planes: x >= -w is row
    // 3 plus row 0, x <= w is row 3 minus row 0.
    std::array<Vec4, 6> planes{row(3) + row(0), row(3) - row(0), row(3) + row(1),
                               row(3) - row(1), row(3) + row(2), row(3) - row(2)};
    // With unit normals the dot product is a distance in world units, which outsideView() can
    // compare with a radius. The lower bound avoids a division by zero.
    for (Vec4& p : planes)
        p /= std::max(glm::length(Vec3(p)), 1e-12f);
    return planes;
}

// Limbs reach past the rest pose (a kick, a punch): the rest bounds' sphere is grown by this much.
constexpr float kPoseReach = 1.5f;

// Tests a sphere round the rest bounds, scaled by the longest world axis so that uneven scaling
// cannot shrink it too far. Bounds of 1 x 2 x 1 have a half diagonal of about 1.22, and with the
// pose reach a radius of about 1.84. A sphere near a corner of the view may be kept although it
// cannot be seen; that costs a draw but loses nothing.
bool outsideView(const std::array<Vec4, 6>& planes, const Model& model, const Mat4& world) {
    const Vec3 centre = Vec3(world * Vec4(0.5f * (model.boundsMin + model.boundsMax), 1.f));
    const float scale =
        std::max({glm::length(Vec3(world[0])), glm::length(Vec3(world[1])), glm::length(Vec3(world[2]))});
    const float radius = 0.5f * glm::length(model.boundsMax - model.boundsMin) * scale * kPoseReach;
    for (const Vec4& p : planes)
        if (glm::dot(Vec3(p), centre) + p.w < -radius) return true;
    return false;
}

// When a draw has fewer materials than the model has primitives, the last one serves for the rest:
// two materials over four primitives are used as 0, 1, 1, 1. Without materials it is look 0, the
// plain one.
int lookOf(MaterialLibrary& materials, const ModelDraw& d, std::size_t primitive) {
    return d.materials.empty()
               ? 0
               : materials.indexOf(d.materials[std::min(primitive, d.materials.size() - 1)].name);
}

constexpr std::size_t kKeyedPrimitives = 4; // material looks a sort key holds, 16 bits each

} // namespace

// The index of a program is itself the set of options: the normal kind under the kNormalKinds
// mask, plus the kRigid and kPointLights bits. upload() and draw() put the same bits together to
// choose one, so the defines here must agree with them.
bool ModelPass::build(std::string& error) {
    for (std::size_t v = 0; v < m_programs.size(); ++v) {
        const std::size_t normals = v & kNormalKinds;
        // GLSL wants the version line before everything else, so the defines follow it and the
        // shared source comes after.
        const std::string defines =
            std::string("#version 300 es\n") + (normals == kPixelNormals ? "#define PIXEL_NORMALS 1\n" : "") +
            (normals == kFaceNormals ? "#define FACE_NORMALS 1\n" : "") +
            (v & kRigid ? "#define RIGID 1\n" : "") + (v & kPointLights ? "#define POINT_LIGHTS 1\n" : "");
        // The vertex stage needs the sun code too, because the FACE_NORMALS build lights its faces
        // there.
        const std::string vertex = defines + glsl::kSunLight + kSkinnedVertex;
        const std::string fragment = defines + glsl::kPointLights + glsl::kSunLight + kSkinnedFragment;
        Program& p = m_programs[v];
        p.program = buildProgram(vertex.c_str(), fragment.c_str(), error);
        // The first build that fails ends the whole setup, with the reason in error.
        if (!p.program) return false;
        const GLuint id = p.program.id();
        // A uniform that a build does not use gets location -1, which GL ignores when it is set.
        // That lets draw() treat all builds alike.
        p.viewProjection = glGetUniformLocation(id, "u_viewProjection");
        p.palette = glGetUniformLocation(id, "u_palette");
        p.first = glGetUniformLocation(id, "u_first");
        p.stride = glGetUniformLocation(id, "u_stride");
        p.tint = glGetUniformLocation(id, "u_tint");
        p.emission = glGetUniformLocation(id, "u_emission");
        p.texture = glGetUniformLocation(id, "u_baseColor");
    }
    // Bound for materials without a picture: multiplying by white changes nothing, so the shaders
    // need no separate build for them.
    m_white = GlTexture::create();
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glBindTexture(GL_TEXTURE_2D, m_white.id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GLint maxSize = 2048; // what every GL ES 3 device holds
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Together with the fixed width this limits how many instances prepare() can lay out in a
    // frame.
    m_maxRows = std::max(maxSize, 1);
    // Only names and filters are set here; prepare() allocates the storage once it knows how many
    // rows it needs.
    for (GlTexture& t : m_paletteTextures) {
        t = GlTexture::create();
        glBindTexture(GL_TEXTURE_2D, t.id());
        // Float texels are fetched whole, never filtered.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// Listed in the order of the option bits, the same as m_programs.
std::array<GLuint, ModelPass::kPrograms> ModelPass::programs() const {
    std::array<GLuint, kPrograms> ids{};
    for (std::size_t i = 0; i < kPrograms; ++i)
        ids[i] = m_programs[i].program.id();
    return ids;
}

// Models are remembered by address and uploaded once. Later changes to a model's data do not reach
// the GPU, and another model placed at the same address would be drawn with the old one's buffers.
const ModelPass::GpuModel& ModelPass::upload(const Model& model) {
    if (const auto it = m_models.find(&model); it != m_models.end()) return it->second;
    GpuModel& g = m_models[&model];
    // A flat-shaded model for which faceVertices() gives nothing keeps its own vertices and gets
    // its normals per pixel instead. draw() uses the model's firstIndex and indexCount with either
    // index list, so the face version has to keep the primitives at the same places.
    const std::optional<FaceVertices> faces = model.flatShaded ? faceVertices(model) : std::nullopt;
    const std::span<const ModelVertex> vertices = faces ? faces->vertices : model.vertices;
    const std::span<const std::uint32_t> indices = faces ? faces->indices : model.indices;
    g.vertexArray = GlVertexArray::create();
    g.vertices = GlBuffer::create();
    g.indices = GlBuffer::create();
    // The vertex array records the attribute setup and the index buffer bound below, which is why
    // it is bound first and let go only after both.
    glBindVertexArray(g.vertexArray.id());
    glBindBuffer(GL_ARRAY_BUFFER, g.vertices.id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data(),
                 GL_STATIC_DRAW);
    // With a buffer bound, GL takes this pointer argument as a byte offset into it.
    const auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ModelVertex), at(offsetof(ModelVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(ModelVertex), at(offsetof(ModelVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(ModelVertex), at(offsetof(ModelVertex, uv)));
    glEnableVertexAttribArray(3);
    // The integer variant is needed because the shader declares the joints as uvec4; the plain
    // call would hand over floats.
    glVertexAttribIPointer(3, 4, GL_UNSIGNED_BYTE, sizeof(ModelVertex), at(offsetof(ModelVertex, joints)));
    glEnableVertexAttribArray(4);
    // Normalised, so a byte of 255 arrives as a weight of 1.0.
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ModelVertex),
                          at(offsetof(ModelVertex, weights)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices.id());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size_bytes()), indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);
    // A first weight of 255 in all vertices means the other three add nothing, so the RIGID build
    // may read the first joint alone and skip the weights.
    const bool rigid = std::all_of(model.vertices.begin(), model.vertices.end(),
                                   [](const ModelVertex& v) { return v.weights[0] == 255; });
    const std::size_t normals = faces ? kFaceNormals : model.flatShaded ? kPixelNormals : kFileNormals;
    g.program = (rigid ? kRigid : 0) | normals;
    // Textures are added in the order of model.images, because draw() uses a material's image
    // number as the index.
    for (const ModelImage& image : model.images) {
        GlTexture& t = g.textures.emplace_back(GlTexture::create());
        glBindTexture(GL_TEXTURE_2D, t.id());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // An image without pixels still gets its storage, which keeps the numbering intact, but
        // its contents are undefined.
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

// Works in four steps: collect the models in view, sort them so that those which can share a draw
// call lie side by side, lay out their matrices in m_texels while forming groups, and upload the
// rows used. It has to run before draw(), which reads the groups and the texture it leaves.
void ModelPass::prepare(std::span<const ModelDraw> models, const Mat4& viewProjection,
                        MaterialLibrary& materials, bool pointLights) {
    m_pointLights = pointLights;
    m_instances.clear();
    m_groups.clear();
    m_culled = 0;
    const std::array<Vec4, 6> planes = frustumPlanes(viewProjection);
    for (std::size_t i = 0; i < models.size(); ++i) {
        const ModelDraw& d = models[i];
        // A palette shorter than the model's would be read past its end when the matrices are laid
        // out below. Such draws are skipped without counting as culled.
        if (!d.model || d.model->palette.empty() || d.model->primitives.empty() ||
            d.palette.size() < d.model->palette.size())
            continue;
        if (outsideView(planes, *d.model, d.world)) {
            ++m_culled;
            continue;
        }
        Instance& in = m_instances.emplace_back();
        in.draw = &d;
        // The last part of the sort key. std::sort does not keep the order of equal elements, so
        // without it models at the same depth could change places from frame to frame.
        in.order = static_cast<std::uint32_t>(i);
        in.faded = d.color.a < 1.f;
        // Near ones first, so the depth test spares the pixels they hide; see-through ones far first.
        const Vec3 centre = Vec3(d.world * Vec4(0.5f * (d.model->boundsMin + d.model->boundsMax), 1.f));
        // The matrix's bottom row times the centre gives clip-space w, which under a perspective
        // projection is the distance along the view direction. Solid models at 5 and 20 sort as 5,
        // 20; faded ones as -20, -5. Model, looks and fading come before depth in the key, so this
        // orders instances only among their own kind.
        const float w = glm::dot(
            Vec4(viewProjection[0][3], viewProjection[1][3], viewProjection[2][3], viewProjection[3][3]),
            Vec4(centre, 1.f));
        in.depth = in.faded ? -w : w;
        const std::size_t primitives = d.model->primitives.size();
        // Sixteen bits for each of the first four primitives: looks 3 and 7 give 0x00070003.
        for (std::size_t p = 0; p < std::min(primitives, kKeyedPrimitives); ++p) {
            const int look = lookOf(materials, d, p);
            // An index this large would be cut short and could match another look. A unique value
            // other than 0 keeps the instance in a group of its own.
            if (look > 0xffff) in.unique = in.order + 1;
            in.looks |= static_cast<std::uint64_t>(look & 0xffff) << (16 * p);
        }
        // From the fifth primitive on, looks are missing from the key. With up to four materials
        // this does no harm, since later primitives repeat the last one, which the key already
        // holds.
        if (primitives > kKeyedPrimitives && d.materials.size() > kKeyedPrimitives) in.unique = in.order + 1;
    }
    std::sort(m_instances.begin(), m_instances.end(), [](const Instance& a, const Instance& b) {
        return std::tie(a.draw->model, a.looks, a.faded, a.unique, a.depth, a.order) <
               std::tie(b.draw->model, b.looks, b.faded, b.unique, b.depth, b.order);
    });

    // Lay the instances out in the texture, group by group, and fill in their palettes.
    const std::size_t capacity = static_cast<std::size_t>(m_maxRows) * kPaletteWidth;
    // Counts how many instances fit before anything is written. What does not fit is cut from the
    // end of the sorted list, so it is the sort order and not the distance that decides what is
    // dropped.
    std::size_t texels = 0, kept = 0;
    for (const Instance& in : m_instances) {
        // A palette of 30 entries takes 2 + 90 = 92 texels.
        const std::size_t stride = kInstanceHeader + 3 * in.draw->model->palette.size();
        if (texels + stride > capacity) break;
        texels += stride;
        ++kept;
    }
    if (kept < m_instances.size()) {
        // Reported once, not on each frame that overflows.
        if (!m_overflowLogged && m_log)
            m_log->write(fmt::format("ModelPass: {} models in view, the palette texture holds {}; the rest "
                                     "are not drawn",
                                     m_instances.size(), kept));
        m_overflowLogged = true;
        m_instances.resize(kept);
    }
    // Rounded up to whole rows: twelve instances of 92 texels make 1104 texels, so 2 rows.
    const int rows = static_cast<int>((texels + kPaletteWidth - 1) / kPaletteWidth);
    // Whole rows are uploaded, so the buffer has to cover the last one to its end. It only grows,
    // and leftovers behind the last instance are never addressed by a group.
    if (m_texels.size() < static_cast<std::size_t>(rows) * kPaletteWidth)
        m_texels.resize(static_cast<std::size_t>(rows) * kPaletteWidth);
    std::size_t at = 0;
    for (std::size_t i = 0; i < m_instances.size(); ++i) {
        const Instance& in = m_instances[i];
        const ModelDraw& d = *in.draw;
        const std::size_t entries = d.model->palette.size();
        // Comparing with the instance before is enough, since the sort has put equal ones next to
        // each other. All instances of a group follow one another at the same stride, which lets
        // the shader find each from gl_InstanceID.
        const bool joins = !m_groups.empty() && m_groups.back().first->model == d.model && i > 0 &&
                           m_instances[i - 1].looks == in.looks && m_instances[i - 1].faded == in.faded &&
                           in.unique == 0 && m_instances[i - 1].unique == 0;
        if (joins) {
            ++m_groups.back().count;
        } else {
            m_groups.push_back(
                {&d, static_cast<int>(at), static_cast<int>(kInstanceHeader + 3 * entries), 1, in.faded});
        }
        // The order must match the shader: colour at the instance's first texel, flash in the x of
        // the second, matrix rows from the third.
        m_texels[at++] = Vec4(d.color.r, d.color.g, d.color.b, d.color.a);
        m_texels[at++] = Vec4(d.flash, 0.f, 0.f, 0.f);
        for (std::size_t e = 0; e < entries; ++e) {
            // Three rows are kept, as the fourth of an affine matrix is always (0, 0, 0, 1).
            const Mat4 m = d.world * d.palette[e];
            for (int r = 0; r < 3; ++r)
                m_texels[at++] = Vec4(m[0][r], m[1][r], m[2][r], m[3][r]);
        }
    }
    // With nothing in view there are no groups either, so draw() never touches the texture.
    if (rows == 0) return;

    // Switches between two textures, so the upload does not write to the one the previous frame's
    // draws may still be reading.
    m_current ^= 1;
    glBindTexture(GL_TEXTURE_2D, m_paletteTextures[static_cast<std::size_t>(m_current)].id());
    int& allocated = m_paletteRows[static_cast<std::size_t>(m_current)];
    if (allocated < rows) {
        // Doubles to avoid a new allocation each time a few models join: with 4 rows allocated and
        // 5 needed it takes 8. The needed rows never exceed m_maxRows, because the instances were
        // cut to its capacity above.
        allocated = std::min(m_maxRows, std::max({rows, allocated * 2, 4}));
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kPaletteWidth, allocated, 0, GL_RGBA, GL_FLOAT, nullptr);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPaletteWidth, rows, GL_RGBA, GL_FLOAT, m_texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Meant to be called once with transparent false and once with true after each prepare(); a
// primitive is drawn in exactly one of the two. Returns the number of draw calls made. Back-face
// culling is left enabled after a two-sided primitive.
int ModelPass::draw(const Mat4& viewProjection, MaterialLibrary& materials, bool transparent) {
    int draws = 0;
    // Uniform values stay with their program, so the view matrix and texture units are set once
    // per program and call, however often the groups switch between programs.
    std::array<bool, kPrograms> started{};
    bool paletteBound = false;
    const Program* current = nullptr;
    for (const Group& group : m_groups) {
        const ModelDraw& d = *group.first;
        const Model& model = *d.model;
        // Stays null until a primitive belongs to this pass, so a group with nothing to show here
        // binds nothing and uploads nothing.
        const GpuModel* g = nullptr;
        for (std::size_t p = 0; p < model.primitives.size(); ++p) {
            const ModelPrimitive& prim = model.primitives[p];
            const ModelMaterial* own =
                prim.material >= 0 ? &model.materials[static_cast<std::size_t>(prim.material)] : nullptr;
            // The first instance speaks for the whole group: prepare() only joins instances whose
            // looks are the same.
            const MaterialLook& look = materials.look(lookOf(materials, d, p));
            const Color base = own ? own->baseColor : Color::white();
            // Each instance's own colour multiplies this in the shader.
            const Vec4 tint(base.r * look.tint.r, base.g * look.tint.g, base.b * look.tint.b,
                            base.a * look.tint.a);
            // The instances' own alpha is not part of the tint, but the group's faded flag stands
            // for it, as faded and solid instances never share a group.
            const bool seeThrough = group.faded || tint.a < 1.f || (own && own->transparent);
            if (seeThrough != transparent) continue;
            if (!g) {
                // Has to come before the bindings below, because a first upload binds textures of
                // its own and leaves no vertex array bound.
                g = &upload(model);
                const std::size_t v = g->program | (m_pointLights ? kPointLights : 0);
                const Program& program = m_programs[v];
                if (current != &program) {
                    current = &program;
                    glUseProgram(program.program.id());
                }
                if (!started[v]) {
                    started[v] = true;
                    glUniformMatrix4fv(program.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
                    glUniform1i(program.texture, 0);
                    glUniform1i(program.palette, kPaletteUnit);
                }
                if (!paletteBound) {
                    paletteBound = true;
                    glActiveTexture(GL_TEXTURE0 + kPaletteUnit);
                    glBindTexture(GL_TEXTURE_2D, m_paletteTextures[static_cast<std::size_t>(m_current)].id());
                    // Back to unit 0, since the base colour pictures below, and those in upload(),
                    // are bound to whichever unit is active.
                    glActiveTexture(GL_TEXTURE0);
                }
                glBindVertexArray(g->vertexArray.id());
                // Tells the shader where the group's instances begin and how far apart they are.
                // These belong to the group, so they are set even when the program stays the same.
                glUniform1i(current->first, group.texel);
                glUniform1i(current->stride, group.stride);
            }
            glUniform4fv(current->tint, 1, glm::value_ptr(tint));
            glUniform1f(current->emission, look.emission);
            const int image = own ? own->image : -1;
            glBindTexture(GL_TEXTURE_2D,
                          image >= 0 ? g->textures[static_cast<std::size_t>(image)].id() : m_white.id());
            const bool twoSided = own && own->doubleSided;
            if (twoSided) glDisable(GL_CULL_FACE);
            // GL wants the start as a byte offset: index 300 is byte 1200. One call draws this
            // primitive for all instances of the group.
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(prim.indexCount), GL_UNSIGNED_INT,
                                    reinterpret_cast<const void*>(prim.firstIndex * sizeof(std::uint32_t)),
                                    group.count);
            if (twoSided) glEnable(GL_CULL_FACE);
            ++draws;
        }
    }
    return draws;
}

} // namespace engine
