/*
 * Checks the hero powers that the spawner starts by number: 1 for flight, 2 for the web, 3 for
 * super speed. The timed ones run at normal, half and zero time scale to show that their delays
 * follow the game clock; the rest are plain cases on the same fixture. A test calls the spawner,
 * advances time and reads the hero's components, the on-screen buttons and the spawner's own
 * state. The chosen hero is static and decides which buttons exist, so it must be set before the
 * gameplay scene is loaded.
 */
#include "support/game_world.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "game/flow/level_select.h"
#include "game/hero/demage_enemy.h"
#include "game/hero/spawn_prefabs.h"
#include "kits/character/third_person_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;
using game::SpawnPrefabs;

namespace {

// The parameter is the time scale. SetUp loads hero 0, and a test that needs another one calls
// begin again.
class Powers : public ::testing::TestWithParam<float> {
protected:
    void SetUp() override { begin(0); }
    // Loads the scene anew into the same world, so entities and pointers fetched before the call
    // are out of date; the spawner and hero are renewed here.
    void begin(int hero) {
        game::LevelSelect::selectedCharacter = hero;
        g.load("gameplay");
        g.click("/Canvas/InstructionPanel/OkButton");
        g.world().frame();
        spawner = g.find("/GameController").getComponent<SpawnPrefabs>();
        hero_ = SpawnPrefabs::currentPlayer;
    }
    // Works for buttons the current hero shows; those of other heroes are not found under this
    // path.
    Button* button(const char* name) {
        return g.find(std::string("/Canvas/HUD/") + name).getComponent<Button>();
    }
    bool gravity() { return hero_.getComponent<RigidBody>()->useGravity; }
    bool controllerOn() { return hero_.getComponent<kits::ThirdPersonController>()->enabled(); }
    // Seconds of game time, whatever the scale (real time when paused).
    void advanceGame(double seconds) {
        // At scale 0 no amount of waiting moves game time, so ten times the real seconds pass
        // instead: 4.9 becomes 49, long enough for a timer wrongly tied to real time to show
        // itself.
        const float scale = g.world().time().timeScale();
        g.world().advanceSeconds(scale > 0.f ? seconds : seconds * 10.0);
    }

    test::GameWorld g;
    SpawnPrefabs* spawner = nullptr;
    Entity hero_;
};

} // namespace

TEST_P(Powers, FlightLastsFiveSecondsOfGameTimeAndTheButtonReturnsAfterSix) {
    begin(1); // the flyer: the only hero with the fly button
    const float scale = GetParam();
    const float startY = hero_.transform().position().y;
    // Started at normal time, with the scale changed right after, so the running timers have to
    // follow the change.
    spawner->Magic(1);
    g.world().time().setTimeScale(scale);
    EXPECT_FALSE(game::DemageEnemy::isPunch);
    // The lift of ten units happens within the call itself, before a frame has run.
    EXPECT_NEAR(hero_.transform().position().y, startY + 10.f, 1e-3f);
    EXPECT_TRUE(spawner->supermanAttack);
    EXPECT_FALSE(gravity());
    EXPECT_FALSE(controllerOn());
    EXPECT_FALSE(button("FlyButton")->interactable);

    advanceGame(4.9);
    EXPECT_EQ(spawner->supermanAttack, true) << "scale " << scale;
    if (scale == 0.f) return; // paused: nothing more ever happens
    // Reaches 5.1 s: the flight is over and the hero is under control again, but its button still
    // waits for the sixth second, passed by the next step at 6.1 s.
    advanceGame(0.2);
    EXPECT_FALSE(spawner->supermanAttack);
    EXPECT_TRUE(gravity());
    EXPECT_TRUE(controllerOn());
    EXPECT_FALSE(button("FlyButton")->interactable);
    advanceGame(1.0);
    EXPECT_TRUE(button("FlyButton")->interactable);
    EXPECT_FALSE(game::DemageEnemy::isPunch) << "stays off until a tutorial starts";
}

TEST_P(Powers, TheWebButtonComesBackAfterTwoSecondsOfGameTime) {
    const float scale = GetParam();
    g.world().time().setTimeScale(scale);
    spawner->Magic(2);
    // One of the five webs is used up at once; the button comes back later, by the clock.
    EXPECT_EQ(spawner->webCount, 4);
    EXPECT_EQ(spawner->webCountText->text, "4");
    EXPECT_FALSE(button("WebButton")->interactable);
    advanceGame(1.9);
    EXPECT_FALSE(button("WebButton")->interactable);
    // When paused, the check above has already shown the button still off after 19 real seconds,
    // and it would not return.
    if (scale == 0.f) return;
    advanceGame(0.2);
    EXPECT_TRUE(button("WebButton")->interactable);
}

INSTANTIATE_TEST_SUITE_P(Scales, Powers, ::testing::Values(1.f, 0.5f, 0.f));

// Gives the unparameterised tests the same set-up under their own suite name. GetParam must not be
// called from them, since TEST_F supplies no value.
class PowerCases : public Powers {};

TEST_F(PowerCases, TheLastWebKeepsTheButtonOffAndOnlyTheWebHeroShowsIt) {
    EXPECT_TRUE(g.find("/Canvas/HUD/WebButton")) << "hero 0 shows the web button";
    // Leaves a single web, so the next use brings the count to 0.
    spawner->webCount = 1;
    spawner->Magic(2);
    EXPECT_EQ(spawner->webCountText->text, "0");
    // Well past the two seconds after which the button returns while webs are left.
    g.world().advanceSeconds(5.0);
    EXPECT_FALSE(button("WebButton")->interactable);

    test::GameWorld other;
    game::LevelSelect::selectedCharacter = 1;
    other.load("gameplay");
    EXPECT_FALSE(other.find("/Canvas/HUD/WebButton"));
    // The second world has loaded its own hero, so the static now refers to that one, while hero_
    // still belongs to the first world.
    EXPECT_EQ(SpawnPrefabs::currentPlayer.name(), "HeroFlyer(Clone)");
}

TEST_F(PowerCases, EachHeroShowsOnlyItsOwnPowerButtons) {
    struct Case {
        int hero;
        std::vector<std::string> shown;
    };
    const std::vector<std::string> all = {"WebButton", "FlyButton", "SpeedButton", "NormalTimeButton"};
    const Case cases[] = {
        {0, {"WebButton"}}, {1, {"FlyButton"}}, {2, {"SpeedButton", "NormalTimeButton"}}, {3, {}}};
    for (const Case& c : cases) {
        test::GameWorld w;
        game::LevelSelect::selectedCharacter = c.hero;
        w.load("gameplay");
        for (const std::string& name : all) {
            const bool expected = std::find(c.shown.begin(), c.shown.end(), name) != c.shown.end();
            // Compares both ways: a missing button of the hero's own fails just like an extra one
            // from another hero.
            EXPECT_EQ(static_cast<bool>(w.find("/Canvas/HUD/" + name)), expected)
                << "hero " << c.hero << ": " << name;
        }
        // Hero 3 lies past the end of a list of three. It gets no power buttons, and the skipped
        // step is logged with the index and the valid range instead of stopping the load.
        if (c.hero == 3) {
            EXPECT_TRUE(w.log().contains("/GameController: PowerButtons: heroes: index 3 (from "
                                         "LevelSelect.selectedCharacter) is outside the array, it holds 3 "
                                         "(0..2); step skipped"));
        }
    }
}

TEST_F(PowerCases, SuperSpeedSlowsTimeAndTurnsTheHeroVolumeIntoAnEnabledTrigger) {
    spawner->Magic(3);
    // The second press shows that the scale is set, not multiplied: it stays 0.5 and does not
    // become 0.25. The effects do add up, one for each press.
    spawner->Magic(3);
    EXPECT_FLOAT_EQ(g.world().time().timeScale(), 0.5f);
    EXPECT_TRUE(spawner->flashAttack);
    auto* box = hero_.getComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->enabled());
    EXPECT_TRUE(box->isTrigger);
    EXPECT_EQ(spawner->magicInstantiationPosition.transform().childCount(), 2) << "one effect per press";
    spawner->NormalTimeScale();
    EXPECT_FLOAT_EQ(g.world().time().timeScale(), 1.f);
}

TEST_F(PowerCases, OtherPowerNumbersDoNothing) {
    // Values on both sides of the valid 1 to 3, a negative one and a large one; none may start a
    // power or spend a web.
    for (const int n : {0, 4, -1, 99})
        spawner->Magic(n);
    EXPECT_FALSE(spawner->supermanAttack);
    EXPECT_FALSE(spawner->flashAttack);
    EXPECT_EQ(spawner->webCount, 5);
    EXPECT_FLOAT_EQ(g.world().time().timeScale(), 1.f);
}

TEST_F(PowerCases, ATapFiresTheBeamOnlyWhileFlyingAndMarksTheHitPoint) {
    Camera* camera = mainCamera(g.world());
    ASSERT_NE(camera, nullptr);
    const Vec3 target = g.find("/SpawnPoints/Spawn1").transform().position() + Vec3(3.f, 0.f, 6.f);
    // The same tap as the one in flight below, so flying is what makes the difference.
    g.tapAt(target);
    EXPECT_FALSE(g.world().find("Beam(Clone)")) << "not flying";
    spawner->Magic(1);
    g.world().frame();
    g.tapAt(target);
    EXPECT_TRUE(g.world().find("Beam(Clone)"));
    EXPECT_TRUE(g.world().find("GroundBlast(Clone)"));
    EXPECT_TRUE(g.world().find("Fire(Clone)"));
    // The tap goes through the screen and back into the world, so the hit point is compared with a
    // small tolerance.
    EXPECT_NEAR(glm::distance(SpawnPrefabs::hitPoint, target), 0.f, 0.05f);
}
