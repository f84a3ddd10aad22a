#include "engine/animation/animator.h"
#include "engine/animation/bone_follower.h"
#include "engine/animation/register.h"
#include "engine/scene/content.h"
#include "engine/scene/scene_manager.h"
#include "support/test_world.h"
#include "support/tiny_glb.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// An animator posing the one-bone test model: "wave" turns the bone (at x = -1) about z over 1 s, "hop"
// lifts it 2 units at 0.5 s.
class PosedModel : public ::testing::Test {
protected:
    static constexpr std::int64_t kTenthNs = kNsPerSecond / 10;

    void SetUp() override {
        // One folder a test: ctest runs them side by side.
        dir = std::filesystem::temp_directory_path() /
              ("posed_model_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir / "models");
        std::ofstream(dir / "build.json") << R"({"scenes": []})";
        test::writeTinyGlb(dir / "models" / "tiny.glb");
        std::vector<DataError> errors;
        content = Content::load(dir, errors);
        registerAnimationComponents(t.registry);
        world = &t.make();
        world->scenes().setContent(&content);
        hero = world->createEntity("hero");
        animator = &hero.addComponent<Animator>();
        animator->model.name = "tiny";
        animator->crossFade = 0.2f;
        AnimatorState wave, hop;
        wave.name = "Wave";
        wave.clip = "wave";
        hop.name = "hop";
        animator->states = {wave, hop};
        animator->defaultState = "Wave";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    Vec3 bone() const {
        const int node = animator->boundModel()->findNode("bone");
        return Vec3(animator->nodeMatrices()[static_cast<std::size_t>(node)][3]);
    }
    Vec3 boneUp() const {
        const int node = animator->boundModel()->findNode("bone");
        return glm::normalize(Vec3(animator->nodeMatrices()[static_cast<std::size_t>(node)][1]));
    }

    std::filesystem::path dir;
    Content content;
    test::TestWorld t;
    World* world = nullptr;
    Entity hero;
    Animator* animator = nullptr;
};

TEST_F(PosedModel, StatesPlayTheirClipsWithTheClipsLength) {
    world->frames(5, kTenthNs);
    ASSERT_TRUE(animator->boundModel());
    EXPECT_EQ(animator->palette().size(), 1u);
    EXPECT_NEAR(boneUp().x, std::sin(glm::radians(45.f)), 1e-3f);
    world->frames(6, kTenthNs);
    EXPECT_TRUE(animator->stateFinished()); // the clip's 1 s, not a default length
    EXPECT_NEAR(boneUp().x, 1.f, 1e-3f);
}

TEST_F(PosedModel, AChangeOfStateCrossFadesFromTheOldPose) {
    world->frames(11, kTenthNs); // "Wave" finished: the bone lies along +x
    animator->play("hop");
    world->frames(1, kTenthNs);
    EXPECT_NEAR(animator->fadeWeight(), 0.5f, 1e-3f);
    // Half way between the turned bone and the upright one.
    const Vec3 up = boneUp();
    EXPECT_NEAR(std::atan2(up.x, up.y), glm::radians(45.f), 1e-2f);
    world->frames(1, kTenthNs);
    EXPECT_FLOAT_EQ(animator->fadeWeight(), 1.f);
    EXPECT_NEAR(boneUp().x, 0.f, 1e-4f);
    EXPECT_FLOAT_EQ(bone().y, 0.f); // "hop" steps up only at 0.5 s
    world->frames(4, kTenthNs);
    EXPECT_FLOAT_EQ(bone().y, 2.f);
}

TEST_F(PosedModel, ABoneFollowerStaysOnItsBone) {
    hero.transform().setPosition({10.f, 0.f, 0.f});
    Entity hand = world->createEntity("hand", hero);
    BoneFollower& follower = hand.addComponent<BoneFollower>();
    follower.bone = "bone";
    animator->defaultState = "hop";
    world->frames(6, kTenthNs);
    const Vec3 at = hand.transform().position();
    EXPECT_NEAR(glm::length(at - Vec3(9.f, 2.f, 0.f)), 0.f, 1e-4f);
    Entity other = world->createEntity("other", hero);
    BoneFollower& lost = other.addComponent<BoneFollower>();
    lost.bone = "tail";
    world->frames(1, kTenthNs);
    EXPECT_FALSE(lost.follow());
}

} // namespace
