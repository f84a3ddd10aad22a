// Laying a flat-shaded model out to be lit once a face: every triangle keeps its corners and winding,
// ends on a vertex no other triangle ends on, and that vertex carries the face's normal; a model whose
// faces change colour or bend across a triangle is left to the pixels.
#include "engine/window/face_vertices.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace engine;

namespace {

// A tetrahedron: four corners, each shared by three faces, so four faces cannot all end on their own
// corner without a copy being made.
Model tetrahedron() {
    Model m;
    for (const Vec3& p :
         {Vec3(0.f, 0.f, 0.f), Vec3(1.f, 0.f, 0.f), Vec3(0.f, 1.f, 0.f), Vec3(0.f, 0.f, 1.f)}) {
        ModelVertex v;
        v.position = p;
        v.uv = Vec2(0.25f, 0.75f);
        v.joints[0] = 3;
        m.vertices.push_back(v);
    }
    m.indices = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    m.flatShaded = true;
    return m;
}

// The corners in order, turned to start at the lowest position so turned triangles compare equal.
std::vector<Vec3> corners(const std::vector<ModelVertex>& vertices, const std::uint32_t* tri) {
    std::size_t first = 0;
    for (std::size_t k = 1; k < 3; ++k)
        if (vertices[tri[k]].position.x + 2.f * vertices[tri[k]].position.y +
                4.f * vertices[tri[k]].position.z <
            vertices[tri[first]].position.x + 2.f * vertices[tri[first]].position.y +
                4.f * vertices[tri[first]].position.z)
            first = k;
    return {vertices[tri[first]].position, vertices[tri[(first + 1) % 3]].position,
            vertices[tri[(first + 2) % 3]].position};
}

TEST(FaceVertices, EachTriangleKeepsItsCornersAndEndsOnAVertexOfItsOwnWithItsNormal) {
    const Model model = tetrahedron();
    const std::optional<FaceVertices> faces = faceVertices(model);
    ASSERT_TRUE(faces);
    ASSERT_EQ(faces->indices.size(), model.indices.size());
    EXPECT_GT(faces->vertices.size(), model.vertices.size())
        << "four faces on four shared corners need a copy";
    std::set<std::uint32_t> lasts;
    for (std::size_t t = 0; t < model.indices.size(); t += 3) {
        EXPECT_EQ(corners(faces->vertices, &faces->indices[t]), corners(model.vertices, &model.indices[t]))
            << "triangle " << t / 3 << " lost a corner or its winding";
        const std::uint32_t last = faces->indices[t + 2];
        EXPECT_TRUE(lasts.insert(last).second) << "triangle " << t / 3 << " ends on another's vertex";
        const Vec3& a = model.vertices[model.indices[t]].position;
        const Vec3 expected = glm::normalize(glm::cross(model.vertices[model.indices[t + 1]].position - a,
                                                        model.vertices[model.indices[t + 2]].position - a));
        EXPECT_NEAR(glm::distance(faces->vertices[last].normal, expected), 0.f, 1e-6f)
            << "triangle " << t / 3;
        EXPECT_EQ(faces->vertices[last].uv, model.vertices[model.indices[t]].uv);
        EXPECT_EQ(faces->vertices[last].joints[0], 3);
    }
}

TEST(FaceVertices, TrianglesAlreadyOnTheirOwnVerticesAreNotCopied) {
    Model model = tetrahedron();
    model.indices = {0, 2, 1, 1, 2, 3}; // two faces, four corners
    const std::optional<FaceVertices> faces = faceVertices(model);
    ASSERT_TRUE(faces);
    EXPECT_EQ(faces->vertices.size(), model.vertices.size());
    EXPECT_NE(faces->indices[2], faces->indices[5]);
}

TEST(FaceVertices, ACornerThatChangesTheFaceLeavesTheModelToThePixels) {
    struct Case {
        const char* what;
        void (*change)(ModelVertex&);
    };
    const Case cases[] = {
        {"picture coordinates", [](ModelVertex& v) { v.uv.x += 1e-6f; }},
        {"bone", [](ModelVertex& v) { v.joints[0] = 4; }},
        {"weights", [](ModelVertex& v) { v.weights[0] = 254, v.weights[1] = 1; }},
    };
    for (const Case& c : cases) {
        Model model = tetrahedron();
        c.change(model.vertices[3]);
        EXPECT_FALSE(faceVertices(model)) << c.what;
    }
    Model broken = tetrahedron();
    broken.indices.push_back(0);
    EXPECT_FALSE(faceVertices(broken)) << "indices that are not whole triangles";
    broken.indices = {0, 1, 9};
    EXPECT_FALSE(faceVertices(broken)) << "an index past the vertices";
}

} // namespace
