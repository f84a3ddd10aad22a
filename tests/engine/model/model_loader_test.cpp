/*
 * Writes a tiny generated glTF file into a temporary folder, loads it, and checks the model, its
 * sampled poses and the errors given for broken variants. The fixture owns the folder and the
 * error list, and its load helper takes the options that bend the file, so good and broken cases
 * go through the same path. The last test needs no fixture: it runs the game's real content folder
 * through Content.
 */
#include "engine/model/model_loader.h"
#include "engine/model/pose.h"
#include "engine/scene/content.h"
#include "support/tiny_glb.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

class ModelLoader : public ::testing::Test {
protected:
    void SetUp() override {
        // Named after the running test, so tests running side by side do not write over each
        // other's file.
        dir =
            std::filesystem::temp_directory_path() /
            ("model_loader_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A parameterised test's name has a slash in it, as in
        // IsRefusedWithTheFileAndWhatIsWrong/garbage, so there can be two levels to make.
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Writes the file anew on each call. The second name given to loadModel is the one the errors
    // carry, not the path on disk, and problems are left in the errors member for the test to
    // read.
    std::optional<Model> load(const test::TinyGlb& options = {}) {
        test::writeTinyGlb(dir / "tiny.glb", options);
        return loadModel(dir / "tiny.glb", "models/tiny.glb", errors);
    }
    // The bone's world position after posing `clip` at `time`.
    static Vec3 bonePosition(const Model& m, std::string_view clip, float time) {
        std::vector<NodePose> local(m.nodes.size());
        std::vector<Mat4> world(m.nodes.size());
        // The order matters: the rest pose fills the node poses, the clip is sampled over it, and
        // only then are the matrices made from the result.
        restPose(m, local);
        sampleClip(m.clips[static_cast<std::size_t>(m.findClip(clip))], time, local);
        nodeMatrices(m, local, world);
        // Column 3 of a glm matrix is its translation. The node and clip names must exist, since a
        // negative index would turn into a huge one in the cast.
        return Vec3(world[static_cast<std::size_t>(m.findNode("bone"))][3]);
    }
    std::filesystem::path dir;
    std::vector<DataError> errors;
};

TEST_F(ModelLoader, ReadsTheMeshSkinAndClipsMirroredIntoTheEngineSpace) {
    const auto m = load();
    ASSERT_TRUE(m) << (errors.empty() ? "" : errors.front().text());
    ASSERT_EQ(m->vertices.size(), 3u);
    ASSERT_EQ(m->indices.size(), 3u);
    ASSERT_EQ(m->palette.size(), 1u);
    EXPECT_EQ(m->nodes[static_cast<std::size_t>(m->palette[0].node)].name, "bone");
    // glTF's +x is the engine's -x.
    EXPECT_FLOAT_EQ(m->boundsMin.x, -1.f);
    EXPECT_FLOAT_EQ(m->boundsMax.x, 0.f);
    EXPECT_FLOAT_EQ(m->nodes[static_cast<std::size_t>(m->findNode("bone"))].translation.x, -1.f);
    for (const ModelVertex& v : m->vertices) {
        EXPECT_EQ(v.joints[0], 0);
        EXPECT_EQ(v.weights[0], 255);
    }
    // The bind pose leaves the vertices where the file put them.
    const Vec4 p = m->restPalette[0] * Vec4(-1.f, 0.f, 0.f, 1.f);
    // The vertex sits where the bone rests, at x = -1. If only one of the bone and its inverse
    // bind matrix were mirrored, the two would not cancel and the vertex would move.
    EXPECT_NEAR(glm::length(Vec3(p) - Vec3(-1.f, 0.f, 0.f)), 0.f, 1e-5f);
    ASSERT_EQ(m->clips.size(), 2u);
    EXPECT_FLOAT_EQ(m->clips[static_cast<std::size_t>(m->findClip("wave"))].duration, 1.f);
    EXPECT_FLOAT_EQ(m->clips[static_cast<std::size_t>(m->findClip("hop"))].duration, 0.5f);
}

TEST_F(ModelLoader, SamplesLinearRotationAndStepTranslation) {
    const auto m = load();
    ASSERT_TRUE(m);
    // "wave" turns the bone about z; a vertex one unit up the bone's y shows the angle (mirrored: about
    // z the other way round).
    std::vector<NodePose> local(m->nodes.size());
    restPose(*m, local);
    sampleClip(m->clips[static_cast<std::size_t>(m->findClip("wave"))], 0.5f, local);
    // Halfway through the one second of "wave" the turn stands at 45 degrees, so the bone's up
    // vector leans to about (0.707, 0.707).
    const Quat half = local[static_cast<std::size_t>(m->findNode("bone"))].rotation;
    const Vec3 up = half * Vec3(0.f, 1.f, 0.f);
    EXPECT_NEAR(up.x, std::sin(glm::radians(45.f)), 1e-4f); // glTF's 45 degrees toward -x is the engine's +x
    EXPECT_NEAR(up.y, std::cos(glm::radians(45.f)), 1e-4f);

    struct Case {
        float time;
        float y;
    };
    // A step channel does not blend: 0.49 still gives the first key's 0, and 0.5 jumps to 2. Time
    // 3 is far past the clip's 0.5 s end and holds the last key instead of wrapping round.
    for (const Case c : {Case{0.f, 0.f}, Case{0.49f, 0.f}, Case{0.5f, 2.f}, Case{3.f, 2.f}})
        EXPECT_FLOAT_EQ(bonePosition(*m, "hop", c.time).y, c.y) << "hop at " << c.time;
}

struct BrokenCase {
    const char* name;
    test::TinyGlb options;
    const char* field;   // where the message points
    const char* message; // part of the message
};

// Takes load() and the folder from ModelLoader, and one broken file from each parameter.
class BrokenModel : public ModelLoader, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenModel, IsRefusedWithTheFileAndWhatIsWrong) {
    EXPECT_FALSE(load(GetParam().options));
    ASSERT_FALSE(errors.empty());
    const std::string text = errors.front().text();
    EXPECT_EQ(errors.front().file, "models/tiny.glb");
    EXPECT_NE(errors.front().field.find(GetParam().field), std::string::npos) << text;
    EXPECT_NE(text.find(GetParam().message), std::string::npos) << text;
}

// Each case bends one option of an otherwise good file. For example, the skin has one joint, so 0
// is its only valid index and joint 1 is already past the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenModel,
    ::testing::Values(
        BrokenCase{"garbage", {.garbage = true}, "", "not a readable glTF file"},
        BrokenCase{"jointPastSkin", {.joint = 1}, "JOINTS_0", "past the 1 joints of skins[0]"},
        BrokenCase{"missingNode", {.channelNode = 5}, "channels[0]", "target node 5 does not exist"},
        BrokenCase{
            "badInterpolation", {.interpolation = "SMOOTH"}, "\"wave\"", "unknown interpolation \"SMOOTH\""},
        BrokenCase{"shortBuffer", {.cutBuffer = 16}, "", "not a readable glTF file"}),
    [](const auto& param) { return std::string(param.param.name); });

// The game's own models: every file under content/models loads, and every character has the clips the
// hero and enemy states play.
TEST(ShippedModels, EveryModelLoadsAndEveryCharacterHasItsClips) {
    std::vector<DataError> errors;
    const Content content = Content::load(GAME_SOURCE_DIR "/content", errors);
    const auto names = content.modelNames();
    // Without a lower bound, an empty list of names would skip the loop and pass.
    EXPECT_GE(names.size(), 12u);
    for (const std::string& name : names) {
        std::vector<DataError> problems;
        const Model* m = content.model(name, &problems);
        // A reported problem fails the test even when a model came back.
        for (const DataError& e : problems)
            ADD_FAILURE() << e.text();
        ASSERT_TRUE(m) << name;
        EXPECT_LE(m->palette.size(), kMaxPaletteEntries) << name;
        // A node named "hips" is what marks a character; other models need no clips.
        if (m->findNode("hips") < 0) continue;
        for (const char* clip : {"idle", "walk", "run", "punch", "kick", "throw", "fly", "hit", "death"})
            EXPECT_GE(m->findClip(clip), 0) << name << " has no " << clip;
    }
}

} // namespace
