#include "engine/window/primitive_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;

namespace {

constexpr float kEpsilon = 1e-4f;

struct Shape {
    PrimitiveMesh mesh;
    Vec3 extent; // half size on each axis
};

// Every stand-in fills its unit cube (flat ones their unit square) exactly.
constexpr Shape kShapes[] = {
    {PrimitiveMesh::Box, {0.5f, 0.5f, 0.5f}},     {PrimitiveMesh::Sphere, {0.5f, 0.5f, 0.5f}},
    {PrimitiveMesh::Capsule, {0.5f, 0.5f, 0.5f}}, {PrimitiveMesh::Cylinder, {0.5f, 0.5f, 0.5f}},
    {PrimitiveMesh::Plane, {0.5f, 0.f, 0.5f}},    {PrimitiveMesh::Quad, {0.5f, 0.5f, 0.f}},
};

} // namespace

TEST(PrimitiveGeometry, EachShapeFillsItsUnitCubeExactly) {
    for (const bool coarse : {false, true})
        for (const Shape& s : kShapes) {
            SCOPED_TRACE(coarse ? "coarse" : "full");
            const MeshGeometry g = buildPrimitive(s.mesh, coarse);
            Vec3 low(1e9f), high(-1e9f);
            for (const MeshVertex& v : g.vertices) {
                low = glm::min(low, v.position);
                high = glm::max(high, v.position);
                EXPECT_NEAR(glm::length(v.normal), 1.f, kEpsilon) << static_cast<int>(s.mesh);
            }
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(high[axis], s.extent[axis], kEpsilon)
                    << static_cast<int>(s.mesh) << " axis " << axis;
                EXPECT_NEAR(low[axis], -s.extent[axis], kEpsilon)
                    << static_cast<int>(s.mesh) << " axis " << axis;
            }
            ASSERT_EQ(g.indices.size() % 3, 0u);
            EXPECT_TRUE(std::all_of(g.indices.begin(), g.indices.end(),
                                    [&](std::uint16_t i) { return i < g.vertices.size(); }));
        }
}

// The renderer culls back faces with clockwise fronts in the left-handed view: a triangle wound the
// other way would vanish from the outside and show from inside.
TEST(PrimitiveGeometry, EveryTriangleFacesOutwardWithClockwiseFront) {
    for (const bool coarse : {false, true})
        for (const Shape& s : kShapes) {
            SCOPED_TRACE(coarse ? "coarse" : "full");
            const MeshGeometry g = buildPrimitive(s.mesh, coarse);
            int facing = 0;
            for (std::size_t t = 0; t < g.indices.size(); t += 3) {
                const MeshVertex& a = g.vertices[g.indices[t]];
                const MeshVertex& b = g.vertices[g.indices[t + 1]];
                const MeshVertex& c = g.vertices[g.indices[t + 2]];
                // In left-handed axes, clockwise seen from outside gives (b - a) x (c - a) along the outside.
                const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
                if (glm::length(face) < 1e-7f) continue; // pole triangles have no area
                const Vec3 normal = a.normal + b.normal + c.normal;
                EXPECT_GT(glm::dot(face, normal), 0.f) << static_cast<int>(s.mesh) << " triangle " << t / 3;
                // Outward: the surface normal points away from the centre (the flat shapes have no inside).
                if (s.extent.y > 0.f && s.extent.z > 0.f) {
                    EXPECT_GT(glm::dot(a.normal, a.position), 0.f)
                        << static_cast<int>(s.mesh) << " triangle " << t / 3;
                }
                ++facing;
            }
            EXPECT_GT(facing, 0) << static_cast<int>(s.mesh);
        }
}

TEST(PrimitiveGeometry, CoarseRoundShapesHaveFarFewerTriangles) {
    for (const Shape& s : kShapes) {
        const std::size_t full = buildPrimitive(s.mesh).indices.size();
        const std::size_t coarse = buildPrimitive(s.mesh, true).indices.size();
        if (hasCoarseForm(s.mesh))
            EXPECT_LE(coarse * 3, full) << static_cast<int>(s.mesh);
        else
            EXPECT_EQ(coarse, full) << static_cast<int>(s.mesh);
    }
}

TEST(PrimitiveGeometry, FlatShapesFaceTheirDocumentedWay) {
    for (const MeshVertex& v : buildPrimitive(PrimitiveMesh::Plane).vertices)
        EXPECT_EQ(v.normal, Vec3(0.f, 1.f, 0.f));
    for (const MeshVertex& v : buildPrimitive(PrimitiveMesh::Quad).vertices)
        EXPECT_EQ(v.normal, Vec3(0.f, 0.f, -1.f));
}
