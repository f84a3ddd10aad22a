// The worked example of docs/adding-a-component.md, which quotes this file: the last test keeps the two
// in step.
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "engine/scene/content.h"
#include "engine/scene/scene_manager.h"
#include "support/test_world.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <unistd.h>

using namespace engine;

namespace {

// Bobs its entity up and down around where it started: a pickup floating over the ground.
class Hover : public Behaviour {
public:
    float height = 0.25f; // metres above and below the start
    float period = 2.f;   // seconds of game time for one bob
    // Cleared by Land() and by a bad period; nothing in the class sets it again.
    bool hovering = true;

    void onStart() {
        // Taken before the period check, so Land() has the right place to return to even when the
        // entity never bobs.
        m_base = transform().localPosition();
        if (period <= 0.f) { // data the reader cannot judge: say so once, and stay still
            services().log->write(
                fmt::format("{}: Hover: period: must be above 0, got {}", world().pathOf(entity()), period));
            hovering = false;
        }
    }
    // The phase is the fraction of a bob done, wrapped below 1 so it stays precise however long
    // the entity hovers. With the defaults, 0.5 s gives phase 0.25, the sine is 1 and the lift is
    // 0.25.
    void onFrameTick(float dt) {
        if (!hovering) return;
        m_phase = std::fmod(m_phase + dt / period, 1.f);
        const float lift = height * std::sin(m_phase * 2.f * std::numbers::pi_v<float>);
        // Set from the fixed base rather than added to the current position, so rounding never
        // builds up into drift.
        transform().setLocalPosition(m_base + Vec3(0.f, lift, 0.f));
    }
    // Clearing the flag keeps the next tick from lifting the entity off its base again.
    void Land() {
        hovering = false;
        transform().setLocalPosition(m_base);
    }

    // These strings are the keys that scene and template data use; the op is what lets
    // sendMessage("Land") reach the method.
    static void describe(Describe<Hover>& d) {
        d.field("height", &Hover::height).field("period", &Hover::period).field("hovering", &Hover::hovering);
        d.op("Land", &Hover::Land);
    }

private:
    Vec3 m_base{0.f};
    float m_phase = 0.f;
};

void registerHover(ClassRegistry& registry) {
    registry.add<Hover>("Hover", order::kDefault);
}

const char* kYard = R"({
  "entities": [
    { "name": "Coin", "position": [0, 1, 0],
      "components": [ { "type": "Hover", "fields": { "height": 0.25, "period": 2.0 } } ] }
  ]
})";

// Both values differ from the class defaults, so the spawn below shows that template fields are
// really applied.
const char* kPickup = R"({
  "name": "Pickup",
  "components": [ { "type": "Hover", "fields": { "height": 0.5, "period": 1.0 } } ]
})";

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(AddingAComponent, HoverFromASceneAndATemplate) {
    test::TestWorld t;
    registerHover(t.registry);
    World& w = t.make();

    // The process id keeps test runs going on side by side from sharing a file.
    const auto yard = std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-yard.json");
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // scene is loaded.
    std::ofstream(yard) << kYard;
    Content content;
    content.addScene({"Yard", yard.string()});
    content.addTemplate("Pickup", {"templates/pickup.json", Json::parse(kPickup)});
    content.addTemplate("Heavy", {"templates/heavy.json", Json::parse(R"({ "name": "Heavy",
        "components": [ { "type": "Hover", "fields": { "period": "slow" } } ] })")});
    w.scenes().setContent(&content);
    const auto errors = w.scenes().loadNow(0);
    // Removed ahead of the assertion, which would leave the test early and the file behind.
    std::filesystem::remove(yard);
    ASSERT_TRUE(errors.empty()) << errors.front().text();

    Entity coin = w.find("/Coin");
    w.advanceSeconds(0.5); // a quarter of a bob: at the top
    EXPECT_NEAR(coin.transform().position().y, 1.25f, 0.01f);
    EXPECT_EQ(coin.sendMessage("Land"), 1);
    // A further frame shows that the landing lasts: a tick still hovering would move the coin off
    // 1.
    w.frame();
    EXPECT_FLOAT_EQ(coin.transform().position().y, 1.f);

    Entity pickup = w.scenes().spawn(TemplateRef{"Pickup"}, Vec3(3.f, 0.f, 0.f), kIdentity);
    // A quarter of the template's 1 s period, so the lift is its full height of 0.5 above a start
    // at 0.
    w.advanceSeconds(0.25);
    EXPECT_NEAR(pickup.transform().position().y, 0.5f, 0.02f);

    Entity stuck = w.scenes().spawn(TemplateRef{"Pickup"});
    // Changed between the spawn and the next frame, in time for onStart() to see it.
    stuck.getComponent<Hover>()->period = 0.f;
    w.frame();
    EXPECT_TRUE(t.log.contains("/Pickup(Clone): Hover: period: must be above 0, got 0"));

    // Checked without being spawned: text in a float field is reported with file, entity path and
    // field.
    const auto bad = w.scenes().checkTemplate("Heavy");
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad.front().text(), "templates/heavy.json: /Heavy: Hover.period: expected float, got text");
}

// Every C++ block of the page is a piece of this file, word for word.
TEST(AddingAComponent, ThePageQuotesThisFile) {
    const std::string page = readFile(std::string(GAME_SOURCE_DIR) + "/docs/adding-a-component.md");
    const std::string self =
        readFile(std::string(GAME_SOURCE_DIR) + "/tests/docs/adding_a_component_test.cpp");
    ASSERT_FALSE(page.empty());
    int blocks = 0;
    for (std::size_t at = page.find("```cpp\n"); at != std::string::npos; at = page.find("```cpp\n", at)) {
        // Steps over the opening fence and its line break, seven characters, so the block starts
        // at its first line of code.
        at += 7;
        const std::size_t end = page.find("```", at);
        // Without a closing fence the length and the next search position would be meaningless, so
        // the test stops here.
        ASSERT_NE(end, std::string::npos);
        const std::string block = page.substr(at, end - at);
        EXPECT_NE(self.find(block), std::string::npos) << "not in the test file:\n" << block;
        ++blocks;
        at = end + 3;
    }
    // Keeps the test from passing when the loop found no blocks to compare.
    EXPECT_GE(blocks, 3) << "the page shows the class, its description and its registration";
}
