/*
 * Loads scenes, templates and settings from the test content folder and checks what reaches the
 * world, what is refused and in which words. The fixture registers two test components, loads the
 * content and hands it to the world's scene manager; tests then ask that manager to load or spawn
 * and step frames to let queued work happen. Probe writes its lifecycle calls to a shared event
 * list, which shows both the order of steps and that refused content ran nothing. Errors come back
 * as a list from a direct load, but go to the log when a load is queued or a spawn fails.
 */
#include "support/test_world.h"

#include "engine/scene/content.h"
#include "engine/scene/content_limits.h"
#include "engine/scene/scene_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace engine;

namespace {

// Shared by every Probe in every test, so the fixture empties it before each one.
std::vector<std::string> g_events;

// Has one field of each kind the loader must resolve: a number, an entity, a clip, a template and
// an address. The names given in describe are what content files may use; others, such as "speed"
// or "wheel", are reported as unknown fields.
struct Probe : Behaviour {
    int count = 0;
    Entity target;
    ClipRef clip;
    TemplateRef spawn;
    Address link;
    void onCreate() { g_events.push_back(entity().name() + ".create"); }
    void onEnable() { g_events.push_back(entity().name() + ".enable"); }
    void onStart() { g_events.push_back(entity().name() + ".start"); }
    static void describe(Describe<Probe>& d) {
        d.field("count", &Probe::count).field("target", &Probe::target).field("clip", &Probe::clip);
        d.field("spawn", &Probe::spawn).field("link", &Probe::link);
    }
};

// Spawns its own template as it is enabled: without a bound the spawn recurses until the stack ends.
struct Echoer : Behaviour {
    void onEnable() { world().scenes().spawn({"Echo"}); }
    static void describe(Describe<Echoer>&) {}
};

class SceneData : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        // The components are registered before the world is made and before any content names
        // them.
        t.registry.add<Probe>("Probe");
        t.registry.add<Echoer>("Echoer");
        t.make();
        std::vector<DataError> errors;
        content = Content::load(std::string(GAME_SOURCE_DIR) + "/tests/data/bad_content", errors);
        // The folder also holds scenes that are broken on purpose, yet no error is expected here:
        // those come out when the scene itself is loaded.
        ASSERT_TRUE(errors.empty()) << errors.front().text();
        // The manager is given a pointer, so the content is a fixture member and stays in place
        // for the whole test body.
        t.world->scenes().setContent(&content);
    }
    World& w() { return *t.world; }
    test::TestWorld t;
    Content content;
};

// Turns errors into their full text, so that a test compares file, entity, field and message in
// one go.
std::vector<std::string> texts(const std::vector<DataError>& errors) {
    std::vector<std::string> out;
    for (const DataError& e : errors)
        out.push_back(e.text());
    return out;
}

} // namespace

TEST_F(SceneData, EveryProblemOfAFileIsReportedWithFileEntityAndField) {
    // Shows that loading does not stop at the first problem: a bad layer, unknown names, a wrong
    // type and unresolved references in one file are all reported. An entity without a usable name
    // appears as "/?".
    const auto errors = texts(w().scenes().loadNow(1));
    const std::vector<std::string> expected = {
        "scenes/bad.json: /Hero: layer: layer 40 is outside 0..31",
        "scenes/bad.json: /Hero: components[1]: unknown component \"Ghost\"",
        "scenes/bad.json: /?: colour: unknown entity field",
        "scenes/bad.json: /?: name: required field unset",
        "scenes/bad.json: /Hero: Probe.count: expected int, got text",
        "scenes/bad.json: /Hero: Probe.spawn: no template named \"NoTemplate\"",
        "scenes/bad.json: /Hero: Probe.speed: unknown field",
        "scenes/bad.json: /Hero: Probe.target: no entity at \"/Nowhere\"",
        "scenes/bad.json: /Hero: Probe.clip: no clip named \"missing\"",
        "scenes/bad.json: /Hero: Probe.link: no setting named \"nope\"",
        "scenes/bad.json: /Hero/Hand: Probe.wheel: unknown field",
    };
    for (const std::string& e : expected)
        EXPECT_NE(std::find(errors.begin(), errors.end(), e), errors.end()) << "missing: " << e;
    // The expected lines are all different and each was found above, so an equal count means that
    // nothing else was reported. Order is left free.
    EXPECT_EQ(errors.size(), expected.size());
    EXPECT_EQ(w().entityCount(), 0u) << "a refused scene leaves nothing behind";
    EXPECT_TRUE(g_events.empty()) << "nothing of a refused scene runs";
}

TEST_F(SceneData, InvalidJsonNamesTheLine) {
    const auto errors = texts(w().scenes().loadNow(2));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("scenes/broken.json: /: not valid JSON (line 3)"), std::string::npos)
        << errors[0];
}

// The load is queued by name and tried during the next frame. Its errors reach the log, and the
// first scene stays active with its entities untouched.
TEST_F(SceneData, ABadSceneKeepsTheCurrentOneRunning) {
    ASSERT_TRUE(w().scenes().loadNow(0).empty());
    w().frame();
    w().scenes().loadScene("bad");
    w().frame();
    EXPECT_EQ(w().scenes().activeIndex(), 0);
    EXPECT_TRUE(w().find("Local"));
    EXPECT_TRUE(t.log.contains("scenes/bad.json: /Hero/Hand: Probe.wheel: unknown field"));
}

// Handles taken before the switch tell old entities from new ones. The old "Local" becomes
// invalid, though a search by the same name finds its replacement.
TEST_F(SceneData, KeptEntitiesSurviveASceneSwitchAndOthersGo) {
    ASSERT_TRUE(w().scenes().loadNow(0).empty());
    const Entity keeper = w().find("Keeper");
    const Entity local = w().find("Local");
    EXPECT_EQ(local.getComponent<Probe>()->target, keeper)
        << "references resolve to entities of the same file";
    EXPECT_EQ(local.getComponent<Probe>()->clip.name, "beep");
    w().scenes().loadScene(0);
    EXPECT_TRUE(local.valid()) << "a blocking load switches at the end of the frame";
    w().frame();
    EXPECT_TRUE(keeper.valid());
    EXPECT_FALSE(local.valid());
    EXPECT_TRUE(w().find("Local")) << "a fresh copy came with the new load";
}

// Ten frames are more than the load needs, so progress resting at 0.9 shows it waiting for
// permission rather than still working. Once allowed, a single frame completes it.
TEST_F(SceneData, BackgroundLoadStopsAtNinetyPercentUntilAllowed) {
    auto load = w().scenes().loadSceneAsync(0);
    load->allowActivation = false;
    for (int i = 0; i < 10; ++i)
        w().frame();
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_FALSE(load->isDone());
    EXPECT_FALSE(w().find("Local")) << "staged entities stay out of sight";
    load->allowActivation = true;
    w().frame();
    EXPECT_TRUE(load->isDone());
    EXPECT_FLOAT_EQ(load->progress(), 1.f);
    EXPECT_TRUE(w().find("Local"));
}

TEST_F(SceneData, SpawnedCopiesAreClonesWithTheirStepsRunDuringTheSpawn) {
    const Entity parent = w().createEntity("Parent");
    parent.transform().setPosition({5.f, 0.f, 0.f});
    const Entity atTemplate = w().scenes().spawn({"Bolt"}, parent);
    EXPECT_EQ(atTemplate.name(), "Bolt(Clone)");
    EXPECT_EQ(atTemplate.transform().parent(), parent);
    // The template's own place is taken relative to the parent: the parent at (5, 0, 0) and the
    // template's offset (0, 1, 0) give (5, 1, 0).
    EXPECT_NEAR(glm::distance(atTemplate.transform().position(), Vec3(5.f, 1.f, 0.f)), 0.f, 1e-5f);
    EXPECT_EQ(atTemplate.transform().child(0).name(), "Trail") << "only the root is renamed";
    EXPECT_EQ(atTemplate.getComponent<Probe>()->count, 5);
    // Create and enable have run by the time spawn returns, while start waits for the next frame.
    // Fields set by the caller after a spawn are therefore too late for the first two steps, but
    // in time for start.
    EXPECT_EQ(g_events, (std::vector<std::string>{"Bolt(Clone).create", "Bolt(Clone).enable"}));
    w().frame();
    EXPECT_EQ(g_events.back(), "Bolt(Clone).start");

    // This form takes a world position, which replaces the template's own offset instead of adding
    // to it.
    const Entity placed = w().scenes().spawn({"Bolt"}, Vec3(0.f, 0.f, 9.f), kIdentity);
    EXPECT_NEAR(glm::distance(placed.transform().position(), Vec3(0.f, 0.f, 9.f)), 0.f, 1e-5f);
    // An unknown template gives an empty entity, which tests as false, and a log line.
    EXPECT_FALSE(w().scenes().spawn({"Nothing"}));
    EXPECT_TRUE(t.log.contains("No template named 'Nothing'"));
}

TEST_F(SceneData, ACopySpawnedIntoTheSlotsOfARemovedOneStartsFreshFromItsTemplate) {
    // The slots keep their storage for the next entity; nothing of the last one may show through.
    const Entity first = w().scenes().spawn({"Bolt"});
    first.setName("a name longer than any short-string buffer holds");
    first.setTag("Spent");
    first.addComponent<Probe>();
    w().createEntity("Leftover", first).addComponent<Probe>();
    // Child 0 is the template's "Trail" and child 1 is the added "Leftover". The indices must be
    // noted now, while the handles are still valid.
    std::vector<std::uint32_t> oldSlots{first.id().index, first.transform().child(0).id().index,
                                        first.transform().child(1).id().index};
    w().remove(first);
    // Removal is finished by the frame; only then are the slots free for the next spawn.
    w().frame();

    const Entity copy = w().scenes().spawn({"Bolt"});
    const Entity trail = copy.transform().child(0);
    // Proves that reuse really took place, since the checks below would pass trivially in new
    // slots. Two of the three old slots are needed, in whichever order they come.
    for (const Entity e : {copy, trail})
        EXPECT_NE(std::find(oldSlots.begin(), oldSlots.end(), e.id().index), oldSlots.end())
            << e.name() << " was not given a removed entity's slot";
    EXPECT_EQ(copy.name(), "Bolt(Clone)");
    EXPECT_EQ(copy.tag(), "Untagged");
    EXPECT_EQ(copy.transform().childCount(), 1);
    EXPECT_EQ(trail.name(), "Trail");
    EXPECT_EQ(trail.transform().childCount(), 0);
    EXPECT_EQ(trail.getComponent<Probe>(), nullptr);
    std::vector<Probe*> probes;
    w().findAll(probes);
    // The first copy held a second Probe and its extra child another; either one showing through
    // would raise this count.
    ASSERT_EQ(probes.size(), 1u) << "only the template's own component";
    EXPECT_EQ(probes.front()->entity(), copy);
    EXPECT_EQ(probes.front()->count, 5);
}

// Each level adds one entity before it spawns the next, so the count equals the depth limit of 16.
// The spawn past the limit is refused alone: the outer ones stay and the first call still returns
// its entity.
TEST_F(SceneData, ATemplateThatSpawnsItselfStopsAtTheSpawnDepthWithAMessage) {
    EXPECT_TRUE(w().scenes().spawn({"Echo"}));
    EXPECT_EQ(w().entityCount(), static_cast<std::size_t>(kMaxSpawnDepth));
    EXPECT_TRUE(t.log.contains(
        "templates/echo.json: /Echo: template spawned 16 deep inside its own spawns; refused"));
}

TEST(ContentSettings, ASettingThatIsNotTextIsNamedAndTheOthersStay) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "content_settings_test";
    std::filesystem::create_directories(root);
    std::ofstream(root / "build.json") << R"({"scenes": []})";
    std::ofstream(root / "settings.json") << R"({"privacy": 3, "store": "market://details?id=game"})";
    std::vector<DataError> errors;
    const Content content = Content::load(root, errors);
    // The folder can go before the settings are read, because the content keeps them in memory.
    std::filesystem::remove_all(root);
    EXPECT_EQ(texts(errors), (std::vector<std::string>{"settings.json: /: privacy: a setting is text"}));
    // A setting is returned by pointer, null when there is none, so this must stop the test before
    // the value is read. The rejected "privacy" counts as not set.
    ASSERT_NE(content.setting("store"), nullptr);
    EXPECT_EQ(*content.setting("store"), "market://details?id=game");
    EXPECT_EQ(content.setting("privacy"), nullptr);
}
