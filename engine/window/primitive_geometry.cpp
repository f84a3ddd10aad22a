#include "engine/window/primitive_geometry.h"

#include <cmath>
#include <numbers>
#include <span>

namespace engine {

namespace {

// Segments around the y axis (a multiple of 4, so the shape still reaches its cube's faces) and rings
// from the pole to the equator of a sphere or capsule cap.
struct Resolution {
    int segments;
    int capRings;
};
constexpr Resolution kFull{24, 8};
constexpr Resolution kCoarse{8, 3}; // a few pixels across: a ninth of the triangles of a sphere

void addQuad(MeshGeometry& g, const Vec3& normal, const Vec3& tangent) {
    // With bitangent = tangent x normal, (q00, q01, q10) turns clockwise seen from outside.
    const Vec3 bitangent = glm::cross(tangent, normal);
    const auto base = static_cast<std::uint16_t>(g.vertices.size());
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            g.vertices.push_back({normal * 0.5f + tangent * (static_cast<float>(i) - 0.5f) +
                                      bitangent * (static_cast<float>(j) - 0.5f),
                                  normal});
    const std::uint16_t q00 = base, q01 = base + 1, q10 = base + 2, q11 = base + 3;
    g.indices.insert(g.indices.end(), {q00, q01, q10, q10, q01, q11});
}

// One ring of a surface of revolution: its height, radius and the normal's (horizontal, vertical) parts.
struct Ring {
    float y;
    float radius;
    float normalOut;
    float normalUp;
};

// Rings from bottom to top, joined into a band.
void addRevolution(MeshGeometry& g, std::span<const Ring> rings, Resolution res) {
    const int kSegments = res.segments;
    const auto base = static_cast<std::uint16_t>(g.vertices.size());
    for (const Ring& r : rings)
        for (int s = 0; s <= kSegments; ++s) {
            const float a = 2.f * std::numbers::pi_v<float> * static_cast<float>(s) / kSegments;
            const Vec3 out{std::sin(a), 0.f, std::cos(a)};
            g.vertices.push_back({out * r.radius + Vec3(0.f, r.y, 0.f),
                                  glm::normalize(out * r.normalOut + Vec3(0.f, r.normalUp, 0.f))});
        }
    const int stride = kSegments + 1;
    for (int v = 0; v + 1 < static_cast<int>(rings.size()); ++v)
        for (int s = 0; s < kSegments; ++s) {
            const auto a = static_cast<std::uint16_t>(base + v * stride + s);
            const auto b = static_cast<std::uint16_t>(a + stride);
            const auto c = static_cast<std::uint16_t>(a + 1);
            const auto d = static_cast<std::uint16_t>(b + 1);
            g.indices.insert(g.indices.end(), {a, c, b, c, d, b});
        }
}

// A flat disc at height y facing up (or down).
void addDisc(MeshGeometry& g, float y, bool up, Resolution res) {
    const int kSegments = res.segments;
    const auto centre = static_cast<std::uint16_t>(g.vertices.size());
    const Vec3 normal{0.f, up ? 1.f : -1.f, 0.f};
    g.vertices.push_back({{0.f, y, 0.f}, normal});
    for (int s = 0; s <= kSegments; ++s) {
        const float a = 2.f * std::numbers::pi_v<float> * static_cast<float>(s) / kSegments;
        g.vertices.push_back({{0.5f * std::sin(a), y, 0.5f * std::cos(a)}, normal});
    }
    for (int s = 0; s < kSegments; ++s) {
        const auto p0 = static_cast<std::uint16_t>(centre + 1 + s);
        const auto p1 = static_cast<std::uint16_t>(p0 + 1);
        if (up)
            g.indices.insert(g.indices.end(), {centre, p0, p1});
        else
            g.indices.insert(g.indices.end(), {centre, p1, p0});
    }
}

// Half an ellipsoid cap (horizontal radius 0.5, vertical `height`) around `centreY`, pole to equator
// when rising is false (the bottom cap), equator to pole otherwise.
void appendCap(std::vector<Ring>& rings, float centreY, float height, bool rising, Resolution res) {
    const int kCapRings = res.capRings;
    for (int i = 0; i <= kCapRings; ++i) {
        const float t = static_cast<float>(rising ? i : kCapRings - i) / kCapRings;
        const float phi = t * 0.5f * std::numbers::pi_v<float> * (rising ? 1.f : -1.f);
        // Ellipsoid normal: the position's parts divided by the squared radii.
        const float out = std::cos(phi) / 0.5f;
        const float up = std::sin(phi) / height;
        const float len = std::sqrt(out * out + up * up);
        rings.push_back({centreY + height * std::sin(phi), 0.5f * std::cos(phi), out / len, up / len});
    }
}

MeshGeometry box() {
    MeshGeometry g;
    addQuad(g, {0.f, 1.f, 0.f}, {1.f, 0.f, 0.f});
    addQuad(g, {0.f, -1.f, 0.f}, {1.f, 0.f, 0.f});
    addQuad(g, {1.f, 0.f, 0.f}, {0.f, 0.f, 1.f});
    addQuad(g, {-1.f, 0.f, 0.f}, {0.f, 0.f, 1.f});
    addQuad(g, {0.f, 0.f, 1.f}, {0.f, 1.f, 0.f});
    addQuad(g, {0.f, 0.f, -1.f}, {0.f, 1.f, 0.f});
    return g;
}

MeshGeometry sphere(Resolution res) {
    std::vector<Ring> rings;
    appendCap(rings, 0.f, 0.5f, false, res);
    rings.pop_back(); // the equator is the first ring of the upper half too
    appendCap(rings, 0.f, 0.5f, true, res);
    MeshGeometry g;
    addRevolution(g, rings, res);
    return g;
}

MeshGeometry capsule(Resolution res) {
    // A capsule scaled to (1, 2, 1) reads as the usual one: radius 0.5, caps a quarter of its height each.
    std::vector<Ring> rings;
    appendCap(rings, -0.25f, 0.25f, false, res);
    appendCap(rings, 0.25f, 0.25f, true, res);
    MeshGeometry g;
    addRevolution(g, rings, res);
    return g;
}

MeshGeometry cylinder(Resolution res) {
    const Ring rings[] = {{-0.5f, 0.5f, 1.f, 0.f}, {0.5f, 0.5f, 1.f, 0.f}};
    MeshGeometry g;
    addRevolution(g, rings, res);
    addDisc(g, 0.5f, true, res);
    addDisc(g, -0.5f, false, res);
    return g;
}

MeshGeometry plane() {
    MeshGeometry g;
    addQuad(g, {0.f, 1.f, 0.f}, {1.f, 0.f, 0.f});
    for (MeshVertex& v : g.vertices)
        v.position.y = 0.f;
    return g;
}

MeshGeometry quad() {
    MeshGeometry g;
    addQuad(g, {0.f, 0.f, -1.f}, {1.f, 0.f, 0.f});
    for (MeshVertex& v : g.vertices)
        v.position.z = 0.f;
    return g;
}

} // namespace

bool hasCoarseForm(PrimitiveMesh mesh) {
    return mesh == PrimitiveMesh::Sphere || mesh == PrimitiveMesh::Capsule || mesh == PrimitiveMesh::Cylinder;
}

MeshGeometry buildPrimitive(PrimitiveMesh mesh, bool coarse) {
    const Resolution res = coarse ? kCoarse : kFull;
    switch (mesh) {
    case PrimitiveMesh::Box:
        return box();
    case PrimitiveMesh::Sphere:
        return sphere(res);
    case PrimitiveMesh::Capsule:
        return capsule(res);
    case PrimitiveMesh::Cylinder:
        return cylinder(res);
    case PrimitiveMesh::Plane:
        return plane();
    case PrimitiveMesh::Quad:
        return quad();
    }
    return box();
}

} // namespace engine
