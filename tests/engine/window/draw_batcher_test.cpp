/*
 * Checks how a list of mesh draws is grouped into batches over one shared instance array, and in
 * which order. Each test fills the draws, resolves materials through a MaterialLibrary over the
 * fixture's content, builds, then reads batches and instances together: a batch names a range of
 * instances by first and count. Opaque batches are expected ahead of see-through ones, with a
 * different sorting rule inside each kind. The final test covers only how a material's colour is
 * read.
 */
#include "engine/scene/content.h"
#include "engine/window/draw_batcher.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

class Batching : public ::testing::Test {
protected:
    void SetUp() override {
        AssetEntry tinted;
        tinted.properties = {{"color", {0.5, 1.0, 1.0, 0.5}}};
        content.addAsset(AssetKind::Material, "glass", tinted);
        AssetEntry rippling;
        rippling.properties = {{"water", true}, {"emission", 0.25}};
        content.addAsset(AssetKind::Material, "water", rippling);
    }

    void add(PrimitiveMesh mesh, const Color& color, const MaterialRef* material = nullptr) {
        MeshDraw d;
        d.world = Mat4(1.f);
        d.world[3] = Vec4(static_cast<float>(draws.size()), 0.f, 0.f, 1.f); // x remembers the draw's order
        d.mesh = mesh;
        d.color = color;
        // The draw takes a pointer and a count. The tests pass members of the fixture, which live
        // as long as the draws do.
        if (material) d.materials = {material, 1};
        draws.push_back(d);
    }

    Content content;
    MaterialRef glass{"glass"}, water{"water"}, missing{"no-such-material"};
    std::vector<MeshDraw> draws;
};

} // namespace

TEST_F(Batching, AThousandEntitiesCostOneDrawPerMeshAndMaterial) {
    // Three colours but no extra batches: colour travels with each instance and does not split a
    // group.
    const Color palette[] = {{0.6f, 0.6f, 0.6f, 1.f}, {0.7f, 0.6f, 0.5f, 1.f}, {0.4f, 0.5f, 0.6f, 1.f}};
    for (int i = 0; i < 1000; ++i)
        add(i % 7 == 0 ? PrimitiveMesh::Sphere : PrimitiveMesh::Box, palette[i % 3]);
    add(PrimitiveMesh::Plane, Color::white(), &water);
    add(PrimitiveMesh::Box, Color::white(), &missing); // an unknown material looks plain: same batch as boxes
    MaterialLibrary materials(&content);
    DrawBatcher batcher;
    batcher.build(draws, materials);

    ASSERT_EQ(batcher.batches().size(), 3u);
    std::size_t covered = 0;
    for (const DrawBatch& b : batcher.batches()) {
        // Each batch must begin where the one before ended, and the final sum must equal the
        // number of draws, so no instance is skipped or drawn twice.
        EXPECT_EQ(b.first, covered) << "batches tile the instance list";
        covered += b.count;
        // Seen from the origin the world's order is near to far too.
        for (std::uint32_t i = b.first + 1; i < b.first + b.count; ++i)
            EXPECT_LT(batcher.instances()[i - 1].world[3].x, batcher.instances()[i].world[3].x);
    }
    EXPECT_EQ(covered, draws.size());
    // The multiples of 7 from 0 to 994 make 143 spheres; the other 857 draws are boxes, plus the
    // one with the unknown material.
    EXPECT_EQ(batcher.batches()[0].count, 1000u - 143u + 1u); // boxes, the unknown material among them
    EXPECT_TRUE(materials.look(batcher.batches().back().material).water);
}

TEST_F(Batching, SeeThroughDrawsComeLastAndFullyClearOnesNotAtAll) {
    add(PrimitiveMesh::Box, {1.f, 1.f, 1.f, 0.4f});   // see-through by its colour
    add(PrimitiveMesh::Box, Color::white(), &glass);  // see-through by its material
    add(PrimitiveMesh::Sphere, {1.f, 1.f, 1.f, 0.f}); // invisible: no draw at all
    add(PrimitiveMesh::Capsule, Color::white());
    MaterialLibrary materials(&content);
    DrawBatcher batcher;
    batcher.build(draws, materials);

    // The capsule and two see-through boxes. The boxes share a mesh but not a material, so they
    // stay apart, and the clear sphere adds nothing.
    ASSERT_EQ(batcher.batches().size(), 3u);
    EXPECT_FALSE(batcher.batches()[0].transparent);
    EXPECT_EQ(batcher.batches()[0].mesh, PrimitiveMesh::Capsule);
    EXPECT_TRUE(batcher.batches()[1].transparent);
    EXPECT_TRUE(batcher.batches()[2].transparent);
    // The material's tint multiplies the renderer's colour.
    const DrawBatch& tinted = batcher.batches()[1].material ? batcher.batches()[1] : batcher.batches()[2];
    EXPECT_EQ(batcher.instances()[tinted.first].color, Vec4(0.5f, 1.f, 1.f, 0.5f));
    EXPECT_EQ(batcher.instances().size(), 3u);
}

TEST_F(Batching, OpaqueInstancesGoNearToFarGroundLayersTopFirstAndSeeThroughOnesInWorldOrder) {
    for (int i = 0; i < 4; ++i)
        add(PrimitiveMesh::Box, Color::white()); // at x = 0..3
    const float heights[] = {0.f, 0.02f, 0.01f}; // ground, road marking, road
    for (const float y : heights) {
        add(PrimitiveMesh::Plane, Color::white());
        draws.back().world[3] = Vec4(100.f, y, 0.f, 1.f); // far away: layers go by height alone
    }
    for (int i = 0; i < 3; ++i) {
        add(PrimitiveMesh::Sphere, {1.f, 1.f, 1.f, 0.5f});
        // Replaces the x that add() derived from the draw's position in the list. Near to far from
        // x = 10 would give 2, 1, 0, so the expected 0, 1, 2 can only come from the order of
        // adding.
        draws.back().world[3].x = static_cast<float>(i);
    }
    add(PrimitiveMesh::Box, Color::black());
    draws.back().world[3] = Vec4(2.f, 0.f, 0.f, 1.f); // as near as the box at x = 2: after it
    MaterialLibrary materials(&content);
    DrawBatcher batcher;
    // Seen from x = 10 the boxes at 3, 2, 1 and 0 are 7, 8, 9 and 10 away, so the nearest is the
    // one added last of the four.
    batcher.build(draws, materials, Vec3(10.f, 0.f, 0.f));

    // Collects one coordinate of the position, column 3 of the matrix, for the instances of a
    // batch in drawing order.
    auto column = [&](const DrawBatch& b, int axis) {
        std::vector<float> v;
        for (std::uint32_t i = b.first; i < b.first + b.count; ++i)
            v.push_back(batcher.instances()[i].world[3][axis]);
        return v;
    };
    ASSERT_EQ(batcher.batches().size(), 3u);
    EXPECT_EQ(column(batcher.batches()[0], 0), (std::vector<float>{3.f, 2.f, 2.f, 1.f, 0.f}));
    // Both boxes at x = 2 are equally far away; the black one was added later and so takes the
    // second of the two places.
    EXPECT_EQ(batcher.instances()[2].color, Vec4(0.f, 0.f, 0.f, 1.f)) << "a tie goes by the world's order";
    EXPECT_EQ(batcher.batches()[1].mesh, PrimitiveMesh::Plane);
    EXPECT_EQ(column(batcher.batches()[1], 1), (std::vector<float>{0.02f, 0.01f, 0.f}));
    EXPECT_TRUE(batcher.batches()[2].transparent);
    EXPECT_EQ(column(batcher.batches()[2], 0), (std::vector<float>{0.f, 1.f, 2.f}))
        << "blending keeps the world's order";
}

TEST_F(Batching, RoundShapesFarForTheirSizeDrawCoarseInTheirOwnBatch) {
    struct Case {
        PrimitiveMesh mesh;
        float width, distance;
        bool coarse;
    };
    // Coarse beyond 20 radii: a 1 m sphere past 10 m, a 4 m one past 40 m; boxes have no coarse form.
    const Case cases[] = {
        {PrimitiveMesh::Sphere, 1.f, 9.f, false},  {PrimitiveMesh::Sphere, 1.f, 11.f, true},
        {PrimitiveMesh::Sphere, 4.f, 30.f, false}, {PrimitiveMesh::Cylinder, 1.f, 50.f, true},
        {PrimitiveMesh::Box, 1.f, 500.f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.mesh) << " at " << c.distance);
        draws.clear();
        add(c.mesh, Color::white());
        // The height of 10 would mean a radius of 5 and a limit of 100 m if it counted, and the
        // cylinder at 50 m would stay fine. By width its radius is 0.5 and the limit 10 m.
        draws.back().world = glm::scale(Mat4(1.f), Vec3(c.width, 10.f, c.width)); // height does not count
        // Set after scaling, so the distance itself is not multiplied by the width.
        draws.back().world[3] = Vec4(c.distance, 0.f, 0.f, 1.f);
        MaterialLibrary materials(&content);
        DrawBatcher batcher;
        batcher.build(draws, materials, Vec3(0.f), 20.f);
        ASSERT_EQ(batcher.batches().size(), 1u);
        EXPECT_EQ(batcher.batches()[0].coarse, c.coarse);
        // The same draws without the last argument, which switches the coarse form off whatever
        // the distance.
        batcher.build(draws, materials, Vec3(0.f));
        EXPECT_FALSE(batcher.batches()[0].coarse) << "0: never coarse";
    }
}

TEST_F(Batching, BuildingAgainReplacesLastFrame) {
    add(PrimitiveMesh::Box, Color::white());
    MaterialLibrary materials(&content);
    DrawBatcher batcher;
    batcher.build(draws, materials);
    // Results of the first build must be cleared, otherwise the box would be there twice.
    batcher.build(draws, materials);
    EXPECT_EQ(batcher.batches().size(), 1u);
    EXPECT_EQ(batcher.instances().size(), 1u);
}

TEST(MaterialLooks, AColourIsWrittenAsSceneDataWritesOne) {
    struct Case {
        nlohmann::json color;
        Color tint;
    };
    // The last hex pair is alpha, 80 in hexadecimal being 128 of 255. An array of three numbers
    // has no alpha and gets 1, and a text that cannot be read leaves the tint white.
    const Case cases[] = {
        {"#ff000080", {1.f, 0.f, 0.f, 128.f / 255.f}},
        {{0.5, 1.0, 1.0}, {0.5f, 1.f, 1.f, 1.f}},
        {"red", Color::white()}, // unreadable: plain
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color.dump());
        // Fresh content for each case, since they all register their material under the same name.
        Content content;
        AssetEntry entry;
        entry.properties = {{"color", c.color}};
        content.addAsset(AssetKind::Material, "m", entry);
        MaterialLibrary materials(&content);
        const Color tint = materials.look(materials.indexOf("m")).tint;
        EXPECT_EQ(Vec4(tint.r, tint.g, tint.b, tint.a), Vec4(c.tint.r, c.tint.g, c.tint.b, c.tint.a));
    }
}
