/*
 * Plays short fights with the real scene, input, camera and interface, and checks what the player
 * would notice: health lost, animation states, sparks, sounds, camera angle and the health bar.
 * Each test calls begin with a hero number, which builds a new world and fills the pointers the
 * helpers use, so nothing else may be called before it. Fighters are often disabled or moved
 * first, so that an attack meets them at a known place. Feedback is then read at chosen times,
 * once while it shows and once after it should have ended.
 */
#include "support/game_world.h"

#include "engine/animation/animator.h"
#include "engine/audio/audio_system.h"
#include "engine/render/camera.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/ui/gui_system.h"
#include "game/effects/hit_feedback.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_select.h"
#include "game/hero/hero_controller.h"
#include "game/hero/hero_health_hud.h"
#include "game/hero/melee_enemy_ai.h"
#include "game/hero/spawn_prefabs.h"
#include "kits/character/follow_camera.h"

#include <gtest/gtest.h>

#include <optional>

using namespace engine;
using game::SpawnPrefabs;

namespace {

// Level 2 of the gameplay scene (two fighters ahead of the hero), past the briefing.
class Fight : public ::testing::Test {
protected:
    // Hero and level are read during the load, so both are set before it. Replacing the world
    // destroys the old one, which leaves spawner and hero_ stale until they are fetched again
    // here.
    void begin(int hero) {
        world_.emplace(); // a fresh game for each case of a table
        game::LevelSelect::selectedCharacter = hero;
        game::GameManager::Instance().CurrentLevel = 2;
        g().load("gameplay");
        g().click("/Canvas/InstructionPanel/OkButton");
        g().world().frame();
        spawner = g().find("/GameController").getComponent<SpawnPrefabs>();
        hero_ = SpawnPrefabs::currentPlayer;
    }
    // Looks the fighter up by path on each call, so after its removal the result is an empty
    // entity that tests as false.
    Entity fighter(int n) { return g().find("/Levels/Level2/MeleeEnemy" + std::to_string(n)); }
    game::MeleeEnemyAI* ai(int n) { return fighter(n).getComponent<game::MeleeEnemyAI>(); }
    game::HeroController* controller() { return hero_.getComponent<game::HeroController>(); }
    std::string_view state(Entity e) { return e.getComponent<Animator>()->currentState(); }
    Input& input() { return g().world().services().input; }
    // A point behind the camera can still project inside the screen rectangle, hence the check
    // that z is positive before x and y are compared with the size in pixels.
    bool onScreen(const Vec3& world) {
        const Vec3 s = mainCamera(g().world())->worldToScreenPoint(world);
        const Screen& screen = g().world().services().screen;
        return s.z > 0.f && s.x > 0.f && s.y > 0.f && s.x < float(screen.width) && s.y < float(screen.height);
    }
    // Beams can be fired only in flight. The second spent here comes out of the five that a flight
    // lasts, leaving about four for shooting.
    void takeOff() {
        spawner->Magic(1);
        g().world().advanceSeconds(1.0); // the camera swings in behind and above
    }

    test::GameWorld& g() { return *world_; }

    // Optional, because the world is built by begin and not with the fixture; g() must not be used
    // before that.
    std::optional<test::GameWorld> world_;
    SpawnPrefabs* spawner = nullptr;
    Entity hero_;
};

} // namespace

TEST_F(Fight, ABeamTappedOnAFighterHurtsThatFighterOnly) {
    struct Case {
        const char* aim;
        int target; // fighter tapped on; 0: the open ground between them
    };
    for (const Case c : {Case{"first fighter", 1}, Case{"second fighter", 2}, Case{"empty ground", 0}}) {
        begin(1);
        takeOff();
        ai(1)->setEnabled(false); // they stand still, so the tap finds them where they were
        ai(2)->setEnabled(false);
        // A fighter is aimed at one unit above its origin, on the body. For open ground the hero's
        // height is multiplied away and 16 added ahead: a hero at (2, 10, 3) gives (2, 0, 19).
        const Vec3 aim = c.target ? fighter(c.target).transform().position() + Vec3(0.f, 1.f, 0.f)
                                  : hero_.transform().position() * Vec3(1.f, 0.f, 1.f) + Vec3(0.f, 0.f, 16.f);
        // A tap can reach only what the camera sees, so a point off screen would make the case
        // meaningless; it stops the test here.
        ASSERT_TRUE(onScreen(aim)) << c.aim;
        g().tapAt(aim);
        EXPECT_TRUE(g().world().find("Beam(Clone)")) << c.aim;
        // With target 0 the right side is false for both fighters, so the ground shot must hurt
        // neither.
        for (const int n : {1, 2})
            EXPECT_EQ(ai(n)->currentHealth < 100.f, n == c.target) << c.aim << ", fighter " << n;
    }
}

TEST_F(Fight, ThreeBeamHitsKillAFighterWhichPlaysItsDeathAndIsGoneThreeSecondsLater) {
    begin(1);
    takeOff();
    const Entity target = fighter(1);
    // Three shots at most, 0.3 s apart, fit easily into the flight. The loop ends early if the
    // fighter dies sooner, as a dead one needs no further tap.
    for (int shot = 0; shot < 3 && ai(1)->currentHealth > 0.f; ++shot) {
        // This fighter is not disabled and may walk, so its position is read again for every shot.
        g().tapAt(target.transform().position() + Vec3(0.f, 1.f, 0.f));
        g().world().advanceSeconds(0.3);
    }
    EXPECT_LE(ai(1)->currentHealth, 0.f);
    EXPECT_TRUE(ai(1)->isDead);
    EXPECT_EQ(state(target), "Death");
    EXPECT_GT(ai(2)->currentHealth, 99.f) << "the other fighter was not aimed at";
    g().world().advanceSeconds(3.2);
    EXPECT_FALSE(fighter(1)) << "the body goes three seconds after the death";
}

TEST_F(Fight, InFlightTheCameraIsBehindAndAboveLookingDownAtTheGroundAhead) {
    begin(1);
    const Entity camera = g().world().findWithTag("MainCamera");
    takeOff();
    ASSERT_TRUE(camera.getComponent<kits::FollowCamera>()->flying());
    // Points from the hero to the camera. Its dot product with the hero's forward is negative
    // behind the hero: an offset of (0, 4, -3) with forward (0, 0, 1) gives -3, which passes the
    // limit of -2.
    const Vec3 toCamera = camera.transform().position() - hero_.transform().position();
    EXPECT_LT(glm::dot(toCamera, hero_.transform().forward()), -2.f) << "behind the hero";
    EXPECT_GT(toCamera.y, 2.f) << "above the hero";
    // Degrees about the x axis, growing as the camera tips downwards: 0 looks level and 90
    // straight down.
    const float pitch = camera.transform().eulerAngles().x;
    EXPECT_GT(pitch, 36.f) << "looks down at the ground ahead, not at the hero";
    EXPECT_LT(pitch, 65.f) << "still sees ahead";
    EXPECT_TRUE(onScreen(hero_.transform().position()));
    for (const int n : {1, 2})
        EXPECT_TRUE(onScreen(fighter(n).transform().position())) << "fighter " << n;
    // After the flight the hero is on the ground again and the camera goes back to following it.
    g().world().advanceSeconds(6.0);
    EXPECT_FALSE(camera.getComponent<kits::FollowCamera>()->flying());
}

TEST_F(Fight, APunchFlashesStaggersAndSparksTheFighterAndKillsShowTheDeath) {
    begin(2);
    ai(1)->setEnabled(false);
    ai(2)->setEnabled(false);
    const Entity target = fighter(1);
    // Puts the fighter 1.2 units in front of the hero, within reach of the punch, while both AIs
    // are off so neither walks away meanwhile.
    target.transform().setPosition(hero_.transform().position() + hero_.transform().forward() * 1.2f);
    ai(1)->setEnabled(true);
    // Taken before the strike, because other sounds may already be playing; just the increase
    // counts.
    const std::size_t voices = g().audio().voiceCount();
    controller()->Punch();
    g().world().advanceSeconds(0.3); // the strike lands after its delay
    ASSERT_LT(ai(1)->currentHealth, 100.f);
    // The fighter has to survive this punch: the stagger and the "Hit" state below belong to a hit
    // that does not kill.
    ASSERT_GT(ai(1)->currentHealth, 0.f);
    auto* feedback = target.getComponent<game::HitFeedback>();
    EXPECT_EQ(feedback->hits(), 1);
    EXPECT_GT(target.getComponentInChildren<SkinnedMeshRenderer>()->flash, 0.f);
    EXPECT_TRUE(ai(1)->staggered());
    EXPECT_EQ(state(target), "Hit");
    EXPECT_TRUE(g().world().find("Spark(Clone)"));
    EXPECT_GT(g().audio().voiceCount(), voices) << "the hit sound";
    EXPECT_EQ(state(hero_), "Punch");
    g().world().advanceSeconds(1.0);
    EXPECT_FLOAT_EQ(target.getComponentInChildren<SkinnedMeshRenderer>()->flash, 0.f);
    EXPECT_FALSE(ai(1)->staggered());

    ai(1)->currentHealth = 10.f; // shows as one more hit
    // Lets the feedback of that counted drop run out, so the baseline on the next line includes it
    // and the kick adds exactly one.
    g().world().advanceSeconds(1.0);
    const int before = feedback->hits();
    controller()->Kick();
    g().world().advanceSeconds(0.4);
    EXPECT_TRUE(ai(1)->isDead);
    EXPECT_EQ(feedback->hits(), before + 1);
    EXPECT_EQ(state(target), "Death") << "the kill shows the death, not a hit";
}

TEST_F(Fight, TheHeroWalksRunsAndStandsAsItMovesAndAStrikePlaysOutOverIt) {
    begin(2);
    ai(1)->setEnabled(false);
    ai(2)->setEnabled(false);
    struct Step {
        float stick;
        bool run;
        const char* state;
    };
    // Run is the stick plus the button. The table ends with both released, so the strike below
    // starts from standing and the button stays up.
    for (const Step s : {Step{1.f, false, "Walk"}, Step{1.f, true, "Run"}, Step{0.f, false, "Idle"}}) {
        input().setAxis("Vertical", s.stick);
        input().setButton("Run", s.run);
        g().world().advanceSeconds(0.2);
        EXPECT_EQ(state(hero_), s.state);
    }
    input().setAxis("Vertical", 1.f);
    input().setKey(Key::J, true); // the punch key
    // One frame with the key down and one with it up make a single press; the stick stays forward
    // all along and tries to bring the walk back.
    g().world().frame();
    input().setKey(Key::J, false);
    g().world().frame();
    EXPECT_EQ(state(hero_), "Punch") << "the strike is not cut by the walk";
    g().world().advanceSeconds(1.5);
    EXPECT_EQ(state(hero_), "Walk") << "and the walk comes back when it is over";
}

TEST_F(Fight, TheWebFliesFromTheHandAndClingsToTheFighterItHits) {
    begin(0);
    ai(1)->setEnabled(false);
    ai(2)->setEnabled(false);
    const Entity target = fighter(1);
    const Vec3 ahead = hero_.transform().forward();
    // Six units leave the web some way to fly, so its start, its flight and its impact can each be
    // seen.
    target.transform().setPosition(hero_.transform().position() + ahead * 6.f);
    spawner->SpiderWeb();
    const Entity web = g().world().find("Web(Clone)");
    ASSERT_TRUE(web);
    const Vec3 from = web.transform().position();
    EXPECT_GT(from.y, 0.8f) << "from the hand, not the feet";
    g().world().frame();
    g().world().frame();
    // The dot product counts the way covered along the hero's forward, so drifting sideways or
    // falling would not pass.
    EXPECT_GT(glm::dot(web.transform().position() - from, ahead), 0.3f) << "flying forward";
    g().world().advanceSeconds(1.0);
    const Entity blast = g().world().find("WebBlast(Clone)");
    ASSERT_TRUE(blast) << "its impact shows";
    // Hanging below the fighter in the hierarchy is what makes the blast move along with it.
    EXPECT_TRUE(blast.transform().isChildOf(target));
}

TEST_F(Fight, TheHealthBarShowsTheNumberFlashesRedOnAHitAndPulsesWhenLow) {
    begin(1);
    ai(1)->setEnabled(false);
    ai(2)->setEnabled(false);
    auto* hud = g().find("/Canvas/HUD/HeroHealth").getComponent<game::HeroHealthHud>();
    ASSERT_NE(hud, nullptr);
    // Collects all text drawn in the frame, so comparing with a list of one also proves that no
    // other text is drawn.
    auto texts = [&] {
        std::vector<std::string> out;
        for (const GuiDrawCommand& c : g().gui().drawList())
            if (c.kind == GuiDrawKind::Text) out.push_back(c.text);
        return out;
    };
    // The flash is recognised by its look: a texture the size of the screen, strong in red and
    // weak in green. Its alpha is the strength, and 0 means none was drawn.
    auto redScreen = [&] {
        const Screen& s = g().world().services().screen;
        for (const GuiDrawCommand& c : g().gui().drawList())
            if (c.kind == GuiDrawKind::Texture && c.rect.width == float(s.width) &&
                c.rect.height == float(s.height) && c.color.r > 0.5f && c.color.g < 0.2f)
                return c.color.a;
        return 0.f;
    };
    g().world().frame();
    EXPECT_EQ(texts(), std::vector<std::string>{"100"});
    EXPECT_EQ(redScreen(), 0.f);

    controller()->ApplyDamage(25.f);
    g().world().frame();
    EXPECT_EQ(texts(), std::vector<std::string>{"75"});
    EXPECT_GT(redScreen(), 0.2f) << "the hit flash";
    EXPECT_FALSE(hud->warning());
    g().world().advanceSeconds(0.6);
    EXPECT_EQ(redScreen(), 0.f) << "gone once its time is over";

    struct Low {
        float damage;
        bool warning;
    };
    // Damage adds up from 75, so the order matters: 75 - 44 = 31 gives no warning, 31 - 2 = 29
    // does, and 29 - 29 = 0 ends it, as a dead hero is no longer warned.
    for (const Low l : {Low{44.f, false}, Low{2.f, true}, Low{29.f, false}}) { // 31, 29, then dead at 0
        controller()->ApplyDamage(l.damage);
        g().world().advanceSeconds(0.5);
        EXPECT_EQ(hud->warning(), l.warning) << "at " << hud->health();
    }
}
