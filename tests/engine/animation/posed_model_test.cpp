#include "engine/animation/animator.h"
#include "engine/animation/bone_follower.h"
#include "engine/animation/register.h"
#include "engine/scene/content.h"
#include "engine/scene/scene_manager.h"
#include "support/test_world.h"
#include "support/tiny_glb.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

// Notes the frame each animation event arrives on.
struct FrameMarks : Behaviour {
    int frame = 0;
    std::vector<std::pair<std::string, int>> heard;
    void Mark(const std::string& what) { heard.emplace_back(what, frame); }
    static void describe(Describe<FrameMarks>& d) { d.op("Mark", &FrameMarks::Mark); }
};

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
        t.registry.add<FrameMarks>("FrameMarks");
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

// The pose is worked out only when read: events must still fire on their frames while nobody reads it,
// and a late read must show the last tick's pose, not an older one nor one from a later play().
TEST_F(PosedModel, EventsKeepTheirFramesAndALateReadSeesTheLastTicksPose) {
    FrameMarks& marks = hero.addComponent<FrameMarks>();
    animator->states[1].events = {{0.15f, "Mark", Arg("lift")}, {0.35f, "Mark", Arg("land")}};
    animator->defaultState = "hop";
    for (marks.frame = 1; marks.frame <= 10; ++marks.frame)
        world->frame(kTenthNs);
    const std::vector<std::pair<std::string, int>> expected = {{"lift", 2}, {"land", 4}};
    EXPECT_EQ(marks.heard, expected);
    EXPECT_FLOAT_EQ(bone().y, 2.f); // never read before: posed where "hop" ended

    animator->play("Wave");
    world->frames(5, kTenthNs);
    animator->states[1].fade = 0.f; // a cut, so a read of the state now would show "hop" upright
    animator->play("hop");          // after the tick: what the frame posed stays until the next one
    const Vec3 before = boneUp();
    EXPECT_NEAR(std::atan2(before.x, before.y), glm::radians(45.f), 1e-2f);
    world->frames(1, kTenthNs);
    EXPECT_NEAR(boneUp().x, 0.f, 1e-4f);
}

// A bone follower reads the pose every frame and must see each frame's, a turning bone included.
TEST_F(PosedModel, ABoneFollowerFollowsATurningBoneFrameByFrame) {
    hero.transform().setPosition({10.f, 0.f, 0.f});
    Entity tip = world->createEntity("tip", hero);
    BoneFollower& follower = tip.addComponent<BoneFollower>();
    follower.bone = "bone";
    follower.offset = {0.f, 1.f, 0.f}; // one unit up the bone: swings with it
    const struct {
        int frames;
        float degrees; // of "wave", reached after those frames in all
    } steps[] = {{5, 45.f}, {3, 72.f}, {3, 90.f}};
    for (const auto& step : steps) {
        world->frames(step.frames, kTenthNs);
        const float a = glm::radians(step.degrees);
        const Vec3 expected = Vec3(9.f, 0.f, 0.f) + Vec3(std::sin(a), std::cos(a), 0.f);
        EXPECT_NEAR(glm::length(tip.transform().position() - expected), 0.f, 1e-3f) << step.degrees;
    }
}

} // namespace
