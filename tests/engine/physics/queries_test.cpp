#include "physics_fixture.h"

using namespace engine;
using test::PhysicsTest;

namespace {

class Queries : public PhysicsTest {
protected:
    // Three unit boxes on the +z axis, on layers 1, 2 and 3.
    void SetUp() override {
        PhysicsTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            Entity e = box("box" + std::to_string(i + 1), {0.f, 0.f, 5.f * static_cast<float>(i + 1)});
            e.setLayer(i + 1);
        }
    }
};

std::string nameOf(const std::optional<RaycastHit>& hit) {
    return hit ? hit->entity.name() : "none";
}

} // namespace

TEST_F(Queries, RaycastFindsTheNearestHitAllowedByTheMask) {
    struct Case {
        std::uint32_t mask;
        float maxDistance;
        std::string expected;
        float distance;
    };
    const Case cases[] = {
        {kAllLayers, 100.f, "box1", 4.5f}, {~(1u << 1), 100.f, "box2", 9.5f}, {1u << 3, 100.f, "box3", 14.5f},
        {1u << 0, 100.f, "none", 0.f},     {kAllLayers, 4.f, "none", 0.f}, // stops short of the first face
    };
    for (const Case& c : cases) {
        const auto hit = physics->raycast({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, c.maxDistance, c.mask);
        EXPECT_EQ(nameOf(hit), c.expected) << "mask " << c.mask;
        if (!hit) continue;
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit->point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit->normal.z, -1.f, 1e-4f);
    }
}

TEST_F(Queries, RaycastAllIsNearestFirstAndTriggersOnlyWhenAsked) {
    Entity zone = box("zone", {0.f, 0.f, 2.f});
    zone.getComponent<BoxCollider>()->isTrigger = true;
    std::vector<RaycastHit> hits;
    physics->raycastAll({0.f, 0.f, 0.f}, {0.f, 0.f, 2.f}, 100.f, kAllLayers, hits);
    std::vector<std::string> names;
    for (const RaycastHit& h : hits)
        names.push_back(h.entity.name());
    EXPECT_EQ(names, (std::vector<std::string>{"box1", "box2", "box3"}));
    EXPECT_EQ(nameOf(physics->raycast({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f})), "box1");
    EXPECT_EQ(nameOf(physics->raycast({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 100.f, kAllLayers, true)), "zone");
}

TEST_F(Queries, RayNamesTheChildShapeOfACompoundBody) {
    Entity body = world().createEntity("body");
    body.transform().setPosition({10.f, 0.f, 0.f});
    RigidBody& rb = body.addComponent<RigidBody>();
    rb.isKinematic = true;
    for (float x : {-1.f, 1.f}) {
        Entity part = world().createEntity(x < 0 ? "left" : "right", body);
        part.transform().setLocalPosition({x, 0.f, 0.f});
        part.addComponent<BoxCollider>().size = Vec3(0.5f);
    }
    for (const auto& [x, expected] : {std::pair{9.f, "left"}, std::pair{11.f, "right"}}) {
        const auto hit = physics->raycast({x, 5.f, 0.f}, {0.f, -1.f, 0.f});
        ASSERT_TRUE(hit) << expected;
        EXPECT_EQ(hit->entity.name(), expected);
        EXPECT_EQ(hit->rigidbody, &rb);
        EXPECT_NEAR(hit->distance, 4.75f, 1e-3f);
    }
}

TEST_F(Queries, OverlapSphereIncludesShapesExactlyAtTheEdge) {
    // box1's near face is at z = 4.5 and its centre at 5; a sphere around the origin.
    struct Case {
        float radius;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {4.49f, {}},
        {4.5f, {"box1"}}, // touching the face
        {9.5f, {"box1", "box2"}},
        {100.f, {"box1", "box2", "box3"}},
    };
    std::vector<Collider*> found;
    for (const Case& c : cases) {
        physics->overlapSphere({0.f, 0.f, 0.f}, c.radius, kAllLayers, found);
        std::vector<std::string> names;
        for (Collider* col : found)
            names.push_back(col->entity().name());
        EXPECT_EQ(names, c.expected) << "radius " << c.radius;
    }
    physics->overlapSphere({0.f, 0.f, 0.f}, 100.f, 1u << 2, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->entity().name(), "box2");
}

TEST_F(Queries, OverlapSphereTouchingOtherShapeKinds) {
    Entity s = world().createEntity("sphere");
    s.transform().setPosition({-10.f, 0.f, 0.f});
    s.addComponent<SphereCollider>().radius = 1.f;
    Entity c = world().createEntity("capsule");
    c.transform().setPosition({10.f, 0.f, 0.f});
    c.addComponent<CapsuleCollider>(); // radius 0.5, tips at y = +-1
    std::vector<Collider*> found;
    physics->overlapSphere({-10.f, 3.f, 0.f}, 2.f, kAllLayers, found);
    EXPECT_EQ(found.size(), 1u) << "sphere surface exactly at the edge";
    physics->overlapSphere({10.f, 3.f, 0.f}, 2.f, kAllLayers, found);
    EXPECT_EQ(found.size(), 1u) << "capsule tip exactly at the edge";
    physics->overlapSphere({10.f, 3.01f, 0.f}, 2.f, kAllLayers, found);
    EXPECT_TRUE(found.empty());
}

TEST_F(Queries, MovedStaticShapeIsFoundAtItsNewPlaceAfterAStep) {
    Entity b1 = world().find("box1");
    b1.transform().setPosition({0.f, 20.f, 5.f});
    world().frame(kPhysicsStepNs);
    EXPECT_EQ(nameOf(physics->raycast({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f})), "box2");
    EXPECT_EQ(nameOf(physics->raycast({0.f, 30.f, 5.f}, {0.f, -1.f, 0.f})), "box1");
    b1.getComponent<BoxCollider>()->size = Vec3(0.1f); // a field change rebuilds the shape
    physics->syncTransforms();
    const auto hit = physics->raycast({0.f, 30.f, 5.f}, {0.f, -1.f, 0.f});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 9.95f, 1e-3f);
}

// A fighter walking is a static shape moved a few centimetres each step; the broadphase is told only
// when it leaves the room round its last box. Just inside its leading face, a ray and an overlap must
// find it at every step, as one left behind in a stale box would be missed there first.
TEST_F(Queries, StaticShapeWalkedInSmallStepsIsFoundAtItsLeadingFace) {
    Entity walker = world().createEntity("walker");
    walker.transform().setPosition({-20.f, 0.f, -10.f});
    walker.addComponent<CapsuleCollider>(); // radius 0.5
    std::vector<Collider*> found;
    for (int step = 1; step <= 100; ++step) {
        const Vec3 at{-20.f + 0.05f * static_cast<float>(step), 0.f, -10.f};
        walker.transform().setPosition(at);
        world().frame(kPhysicsStepNs);
        const Vec3 lead = at + Vec3(0.49f, 0.f, 0.f);
        EXPECT_EQ(nameOf(physics->raycast(lead + Vec3(0.f, 5.f, 0.f), {0.f, -1.f, 0.f})), "walker")
            << "step " << step;
        physics->overlapSphere(lead + Vec3(0.05f, 0.f, 0.f), 0.06f, kAllLayers, found);
        EXPECT_EQ(found.size(), 1u) << "step " << step;
    }
}

TEST_F(Queries, RayBesideARotatedBoxMissesIt) {
    Entity diamond = box("diamond", {0.f, 0.f, 0.f}, Vec3(4.f));
    diamond.transform().setEulerAngles({0.f, 45.f, 0.f});
    physics->syncTransforms();
    // Passes within the box's bounds but outside the box (Bullet's default convex ray test hits it).
    const Vec3 origin{0.883726f, 0.971192f, 3.329753f};
    EXPECT_FALSE(physics->raycast(origin, {-0.865794f, -0.135161f, -0.481801f}, 20.f, 1u << 0));
    const auto hit = physics->raycast(origin, {0.f, 0.f, -1.f}, 20.f, 1u << 0);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, origin.z - (2.f * std::sqrt(2.f) - origin.x), 1e-3f)
        << "meets the slanted face";
}

TEST_F(Queries, MeshColliderIsHitOnItsTriangles) {
    Entity m = world().createEntity("mesh");
    m.transform().setPosition({0.f, -2.f, 0.f});
    MeshCollider& mesh = m.addComponent<MeshCollider>();
    mesh.vertices = {{-50.f, 0.f, -50.f}, {50.f, 0.f, -50.f}, {50.f, 0.f, 50.f}, {-50.f, 0.f, 50.f}};
    mesh.triangles = {0, 2, 1, 0, 3, 2};
    physics->syncTransforms();
    const auto hit = physics->raycast({3.f, 10.f, 3.f}, {0.f, -1.f, 0.f});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->entity.name(), "mesh");
    EXPECT_NEAR(hit->distance, 12.f, 1e-3f);
}

// The sync reads a shape's entity again only when it or a parent was placed since: every way a static
// shape's pose or size can change must still reach the queries at the next step.
TEST_F(Queries, StaticShapeChangesReachQueriesAtTheNextStep) {
    struct Case {
        const char* change;
        void (*apply)(World& w, Entity site, Entity wall);
        float distance; // along +z from the lane's origin; the wall starts 9.5 m away
    };
    const Case cases[] = {
        {"wall moved",
         [](World&, Entity, Entity wall) {
             wall.transform().setPosition(wall.transform().position() + Vec3(0.f, 0.f, 10.f));
         },
         19.5f},
        {"parent moved",
         [](World&, Entity site, Entity) {
             site.transform().setLocalPosition(site.transform().localPosition() + Vec3(0.f, 0.f, 20.f));
         },
         29.5f},
        {"parent scaled", [](World&, Entity site, Entity) { site.transform().setLocalScale(Vec3(3.f)); },
         12.5f},
        {"parent turned",
         [](World&, Entity site, Entity) {
             site.transform().setLocalRotation(fromEuler({0.f, 180.f, 0.f}));
         },
         5.5f},
        {"size changed",
         [](World&, Entity, Entity wall) { wall.getComponent<BoxCollider>()->size = Vec3(5.f); }, 7.5f},
        {"moved and resized while off, then on",
         [](World&, Entity, Entity wall) {
             auto* c = wall.getComponent<BoxCollider>();
             c->setEnabled(false);
             wall.transform().setPosition(wall.transform().position() + Vec3(0.f, 0.f, 30.f));
             c->size = Vec3(2.f);
             c->setEnabled(true);
         },
         39.f},
        {"re-parented, placement not kept",
         [](World& w, Entity site, Entity wall) {
             Entity far = w.createEntity("far");
             far.transform().setPosition(site.transform().position() + Vec3(0.f, 0.f, 40.f));
             wall.transform().setParent(far, false);
         },
         49.5f},
    };
    std::vector<std::pair<Entity, Entity>> lanes;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Entity site = world().createEntity("site");
        site.transform().setPosition({20.f + 20.f * static_cast<float>(i), 0.f, 8.f});
        Entity wall = world().createEntity("wall", site);
        wall.transform().setLocalPosition({0.f, 0.f, 2.f});
        wall.addComponent<BoxCollider>();
        lanes.emplace_back(site, wall);
    }
    const auto distanceIn = [&](std::size_t lane) {
        const Vec3 origin = {20.f + 20.f * static_cast<float>(lane), 0.f, 0.f};
        const auto hit = physics->raycast(origin, {0.f, 0.f, 1.f}, 100.f);
        return hit ? hit->distance : -1.f;
    };
    world().frame(kPhysicsStepNs);
    world().frame(kPhysicsStepNs); // a step with nothing placed: the shapes are all seen
    for (std::size_t i = 0; i < std::size(cases); ++i)
        ASSERT_NEAR(distanceIn(i), 9.5f, 1e-3f) << cases[i].change;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        cases[i].apply(world(), lanes[i].first, lanes[i].second);
    world().frame(kPhysicsStepNs);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(distanceIn(i), cases[i].distance, 1e-3f) << cases[i].change;
}

// A body at rest is skipped by the sync until the game places it.
TEST_F(Queries, SleepingBodyTeleportedByTheGameIsFoundThere) {
    ground();
    Entity crate = box("crate", {30.f, 0.5f, 0.f});
    RigidBody& rb = crate.addComponent<RigidBody>();
    seconds(3.0);
    ASSERT_TRUE(rb.isSleeping());
    crate.transform().setPosition({30.f, 0.5f, 20.f});
    world().frame(kPhysicsStepNs);
    const auto hit = physics->raycast({30.f, 0.5f, 0.f}, {0.f, 0.f, 1.f}, 100.f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->entity, crate);
    EXPECT_NEAR(hit->distance, 19.5f, 1e-2f);
}

// What Bullet's cast gives from inside a shape, which skipping casts must not change: nothing from deep
// inside a box (the ray goes on to the next shape), a hit at once from inside a sphere heading inwards.
TEST_F(Queries, RayFromInsideAShape) {
    box("room", {0.f, 0.f, -20.f}, Vec3(4.f));
    Entity ball = world().createEntity("ball");
    ball.transform().setPosition({30.f, 0.f, 0.f});
    ball.addComponent<SphereCollider>().radius = 2.f;
    physics->syncTransforms();
    const auto out = physics->raycast({0.f, 0.f, -20.f}, {0.f, 0.f, 1.f}, 100.f);
    EXPECT_EQ(nameOf(out), "box1");
    const auto in = physics->raycast({30.5f, 0.f, 0.f}, {-1.f, 0.f, 0.f}, 100.f);
    ASSERT_EQ(nameOf(in), "ball");
    EXPECT_NEAR(in->distance, 0.f, 1e-3f);
}
