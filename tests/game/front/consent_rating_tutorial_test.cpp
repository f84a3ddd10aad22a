/*
 * Plays the front-end flows through real scenes: consent, the rating prompt, the tutorial's
 * lessons and the scaling of the old GUI. Most tests load a scene, press its widgets by path, and
 * then check which panels are found, what was stored and how fast game time runs. A tutorial
 * begins when the briefing is dismissed, and each later lesson follows three seconds of game time
 * after the one before, so the tests advance 3.1 seconds between steps. Components are looked up
 * again after a load, because each load brings a new scene.
 */
#include "support/game_world.h"

#include "engine/render/camera.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/gui_text.h"
#include "engine/ui/gui_texture.h"
#include "game/flow/game_tutorial.h"
#include "game/flow/level_select.h"
#include "game/flow/privacy_policy.h"
#include "game/flow/rating_dialog.h"
#include "game/flow/screen_helpers.h"
#include "game/hero/demage_enemy.h"
#include "game/hero/spawn_prefabs.h"
#include "kits/character/melee_ai_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

using namespace engine;

TEST(Consent, AcceptingMovesOnAndLaterLaunchesHideThePanelButNotTheMenuCopy) {
    MemoryPreferenceStore store; // survives the two "launches"
    {
        test::GameWorld g(&store);
        g.load("start");
        ASSERT_TRUE(g.find("/Canvas/PrivacyPanel"));
        g.click("/Canvas/PrivacyPanel/AcceptButton");
        // The scene change asked for by the button takes effect at the end of a frame, so the menu
        // is not active until one has run.
        g.world().frame();
        EXPECT_EQ(store.getInt("Accepted"), 1);
        EXPECT_EQ(g.world().scenes().activeName(), "menu");
    }
    // A second world on the same store stands for the next launch: everything but the stored
    // consent starts again.
    test::GameWorld g(&store);
    g.load("start");
    EXPECT_FALSE(g.find("/Canvas/PrivacyPanel"));
    g.load("menu");
    g.click("/Canvas/Menu/PrivacyButton");
    EXPECT_TRUE(g.find("/Canvas/PrivacyCopy")) << "the menu copy shows after consent";
}

TEST(Consent, ThePolicyButtonOpensThePageOnlyForAPublisherBuild) {
    // The flag is set by hand to try both kinds of build. In both the panel closes; only the
    // number of opened pages differs.
    for (const bool publisher : {true, false}) {
        test::GameWorld g;
        g.load("start");
        auto* policy = g.find("/Canvas/PrivacyPanel").getComponent<game::PrivacyPolicy>();
        policy->publisherOne = publisher;
        policy->PP();
        EXPECT_EQ(g.world().services().platform->openedAddresses().size(), publisher ? 1u : 0u);
        EXPECT_FALSE(g.find("/Canvas/PrivacyPanel"));
    }
}

TEST(RatingPrompt, FollowsItsScheduleForEachAnswer) {
    test::GameWorld g;
    PreferenceStore& prefs = *g.world().services().prefs;
    // Loads the menu count times and returns the loads, counted from 1, at which the prompt was
    // up. The calls below go one load past the expected one, to show that the prompt does not come
    // back at once.
    auto activations = [&](int count) {
        std::vector<int> shownAt;
        for (int i = 1; i <= count; ++i) {
            g.load("menu");
            if (g.find("/Canvas/RatePanel")) shownAt.push_back(i);
        }
        return shownAt;
    };
    // Loads 1 and 2 only count, load 3 shows the prompt and sets the counter back to 0, and load 4
    // makes it 1, which the next check reads.
    EXPECT_EQ(activations(4), (std::vector<int>{3})) << "no answer: the third activation";
    EXPECT_EQ(prefs.getInt("NO_OF_TIMES_PLAYED"), 1) << "counted again from 0 after showing";
    g.load("menu");
    auto* rating = g.find("/MenuController").getComponent<game::RatingDialog>();
    // Opens the prompt without waiting for its turn, so that an answer can be given straight away.
    rating->showDilaog();
    rating->eventHandler("maybe");
    EXPECT_TRUE(g.find("/Canvas/RatePanel")) << "an unknown answer leaves the prompt open";
    EXPECT_FALSE(prefs.hasKey("RATING_RESPONSE"));
    g.click("/Canvas/RatePanel/NoButton");
    EXPECT_EQ(prefs.getInt("RATING_RESPONSE"), 3);
    // The menu loads above have already moved the counter. Setting it to 0 makes the next load
    // number 1, so the sixth can be checked exactly.
    prefs.setInt("NO_OF_TIMES_PLAYED", 0);
    EXPECT_EQ(activations(7), (std::vector<int>{6})) << "after no: the sixth";
    g.load("menu");
    g.find("/MenuController").getComponent<game::RatingDialog>()->showDilaog();
    g.click("/Canvas/RatePanel/YesButton");
    EXPECT_EQ(prefs.getInt("RATING_RESPONSE"), 1);
    EXPECT_EQ(g.world().services().platform->openedAddresses().back(),
              "market://details?id=com.skyguardian.game");
    prefs.setInt("NO_OF_TIMES_PLAYED", 0);
    EXPECT_EQ(activations(11), (std::vector<int>{10})) << "after yes: the tenth";
}

namespace {
// The lessons of hero 0, which the tests use when they do not choose another hero.
constexpr const char* kWebLessons = "/Levels/Level1/Tutorial/TutorialWeb";
}

TEST(Tutorial, StepsInOrderWithThreeSecondsOfGameTimeBetween) {
    test::GameWorld g;
    // The flag is static and may still be true from an earlier test, so it is cleared to make the
    // later check mean something.
    game::DemageEnemy::isPunch = false;
    g.load("gameplay"); // level 1 is the tutorial; the web hero is chosen
    EXPECT_TRUE(g.find("/Canvas/InstructionPanel"));
    EXPECT_FALSE(g.find("/Canvas/Tutorial")) << "the briefing and the first lesson never show at once";
    g.click("/Canvas/InstructionPanel/OkButton");
    EXPECT_FALSE(g.find("/Canvas/InstructionPanel"));
    auto* tutorial = g.find(kWebLessons).getComponent<game::GameTutorial>();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_TRUE(game::DemageEnemy::isPunch) << "a tutorial turns the plain punch back on";
    EXPECT_EQ(tutorial->x, 1);
    EXPECT_TRUE(g.find("/Canvas/Tutorial/MessagePunch"));
    // The argument is the number of the lesson being completed. Lesson 1 is still open, so
    // completing 2 must change nothing.
    tutorial->ShowInstruction(2);
    EXPECT_TRUE(g.find("/Canvas/Tutorial/MessagePunch")) << "out of order: ignored";
    tutorial->ShowInstruction(1);
    EXPECT_EQ(g.world().time().timeScale(), 1.f) << "completing a step runs the game";
    EXPECT_FALSE(g.find("/Canvas/Tutorial"));
    // Time is stopped right after lesson 1 is done. Five seconds pass on the clock, but none of
    // them may count towards the wait.
    g.world().time().setTimeScale(0.f);
    g.world().advanceSeconds(5.0);
    EXPECT_FALSE(g.find("/Canvas/Tutorial/MessageKick")) << "the pause is game time";
    g.world().time().setTimeScale(1.f);
    // 2.9 seconds is still short of the three; the 0.2 that follow bring the total to 3.1 and the
    // next message.
    g.world().advanceSeconds(2.9);
    EXPECT_FALSE(g.find("/Canvas/Tutorial/MessageKick"));
    g.world().advanceSeconds(0.2);
    EXPECT_TRUE(g.find("/Canvas/Tutorial/MessageKick"));
    for (const char* next : {"MessageWeb", "MessageFight"}) {
        tutorial->ShowInstruction(tutorial->x);
        g.world().advanceSeconds(3.1);
        EXPECT_TRUE(g.find(std::string("/Canvas/Tutorial/") + next));
    }
    tutorial->ShowInstruction(4);
    g.world().advanceSeconds(3.1);
    EXPECT_FALSE(g.find("/Canvas/Tutorial")) << "nothing after the last message";
}

// The finger on the punch or kick button and its key both hold the same input, and either completes
// the lesson.
TEST(Tutorial, TheKeyboardPunchAndKickCountLikeTheButtons) {
    // The button and the key each get a new world, because a lesson that has been completed cannot
    // be tried again in the same run.
    for (const bool key : {false, true}) {
        test::GameWorld g;
        g.load("gameplay");
        g.click("/Canvas/InstructionPanel/OkButton");
        g.world().frame();
        auto* tutorial = g.find(kWebLessons).getComponent<game::GameTutorial>();
        for (const auto& [message, button, k] : {std::tuple{"MessagePunch", "PunchButton", Key::J},
                                                 std::tuple{"MessageKick", "KickButton", Key::K}}) {
            const std::string how = std::string(message) + (key ? " by key" : " by the button");
            ASSERT_TRUE(g.find(std::string("/Canvas/Tutorial/") + message)) << how;
            const Entity widget = g.find(std::string("/Canvas/HUD/") + button);
            if (key)
                g.world().services().input.setKey(k, true);
            else
                g.gui().press(widget);
            // The input is held over two frames so that the game's per-frame input check gets to
            // see it.
            g.world().frames(2);
            EXPECT_FALSE(g.find(std::string("/Canvas/Tutorial/") + message)) << how;
            // Let go before the wait, so that the punch is no longer held when the kick lesson
            // opens.
            if (key)
                g.world().services().input.setKey(k, false);
            else
                g.gui().release(widget);
            g.world().advanceSeconds(3.1);
        }
        EXPECT_EQ(tutorial->x, 3);
    }
}

// Each hero learns its own power from its own button: a web thrown, a beam fired (taking off alone is
// not enough), slow motion ended with the "Normal" button. A hero never sees another hero's lesson.
TEST(Tutorial, EachHeroLearnsItsOwnPowerAfterPunchAndKick) {
    // One row per hero: its index, its lesson object, the message of its third lesson, and another
    // hero's message that must stay hidden.
    struct Case {
        int hero;
        const char* lessons;
        const char* message;
        const char* other;
    };
    const Case cases[] = {
        {0, "TutorialWeb", "MessageWeb", "MessageFly"},
        {1, "TutorialFlyer", "MessageFly", "MessageSpeed"},
        {2, "TutorialSpeedster", "MessageSpeed", "MessageWeb"},
    };
    for (const Case& c : cases) {
        test::GameWorld g;
        game::LevelSelect::selectedCharacter = c.hero;
        g.load("gameplay");
        g.click("/Canvas/InstructionPanel/OkButton");
        g.world().frame();
        const std::string lessons = std::string("/Levels/Level1/Tutorial/") + c.lessons;
        auto* tutorial = g.find(lessons).getComponent<game::GameTutorial>();
        ASSERT_NE(tutorial, nullptr) << c.lessons;
        EXPECT_TRUE(g.find(lessons)) << c.lessons;
        // Both loops refer to the same array, so comparing addresses is enough to leave out the
        // current hero. The lesson objects of the other two must be inactive.
        for (const Case& o : cases)
            if (&o != &c) {
                EXPECT_FALSE(g.find(std::string("/Levels/Level1/Tutorial/") + o.lessons)) << c.lessons;
            }
        // Punch and kick are the same for each hero and are completed directly. Only the third
        // lesson goes through the real controls.
        tutorial->ShowInstruction(1);
        g.world().advanceSeconds(3.1);
        tutorial->ShowInstruction(2);
        g.world().advanceSeconds(3.1);
        ASSERT_TRUE(g.find(std::string("/Canvas/Tutorial/") + c.message)) << c.lessons;
        EXPECT_FALSE(g.find(std::string("/Canvas/Tutorial/") + c.other)) << c.lessons;
        switch (c.hero) {
        case 0:
            g.click("/Canvas/HUD/WebButton");
            break;
        case 1: {
            g.click("/Canvas/HUD/FlyButton");
            g.world().frames(2);
            EXPECT_EQ(tutorial->x, 3) << "taking off is not firing";
            // The tap is aimed at a world point off the hero by 2 in x, -10 in y and 6 in z, well
            // below the flying hero. This shot, not the take-off, completes the lesson.
            g.tapAt(game::SpawnPrefabs::currentPlayer.transform().position() + Vec3(2.f, -10.f, 6.f));
            break;
        }
        case 2:
            // Slow motion halves game time and leaves the lesson open. Pressing the button that
            // ends it brings the speed back to 1 and completes the lesson.
            g.click("/Canvas/HUD/SpeedButton");
            g.world().frames(2);
            EXPECT_FLOAT_EQ(g.world().time().timeScale(), 0.5f);
            EXPECT_EQ(tutorial->x, 3) << "slow motion runs until the player ends it";
            g.click("/Canvas/HUD/NormalTimeButton");
            EXPECT_FLOAT_EQ(g.world().time().timeScale(), 1.f);
            EXPECT_TRUE(g.world().find("SpeedStop(Clone)")) << "the hero's TimeNormal ended it";
            break;
        }
        g.world().frames(1);
        EXPECT_EQ(tutorial->x, 4) << c.lessons;
        EXPECT_FALSE(g.find(std::string("/Canvas/Tutorial/") + c.message)) << c.lessons;
        // The wait counts game time, so for the third hero it also relies on slow motion being
        // over: at half speed 3.1 seconds would give only 1.55.
        g.world().advanceSeconds(3.1);
        EXPECT_TRUE(g.find("/Canvas/Tutorial/MessageFight")) << c.lessons;
    }
}

// The tutorial's fighter comes in with the last lesson, so the level cannot be won before it, and its AI
// starts a moment after.
TEST(Tutorial, TheFighterComesInWithTheLastLesson) {
    test::GameWorld g;
    g.load("gameplay");
    g.click("/Canvas/InstructionPanel/OkButton");
    auto* tutorial = g.find(kWebLessons).getComponent<game::GameTutorial>();
    ASSERT_NE(tutorial, nullptr);
    // The fighter must be absent at the start of each of the first three lessons. The wait after
    // the third brings in the last message and the fighter together.
    for (int step = 1; step <= 3; ++step) {
        EXPECT_FALSE(g.find("/Levels/Level1/MeleeEnemy1")) << "lesson " << step;
        tutorial->ShowInstruction(step);
        g.world().advanceSeconds(3.1);
    }
    ASSERT_TRUE(g.find("/Canvas/Tutorial/MessageFight"));
    const engine::Entity fighter = g.find("/Levels/Level1/MeleeEnemy1");
    ASSERT_TRUE(fighter);
    // The AI is not expected to be on in the moment the fighter appears, so it gets three frames
    // to start.
    g.world().frames(3);
    EXPECT_TRUE(fighter.getComponent<kits::MeleeAIController>()->enabled());
}

TEST(LegacyGuiScale, ScalesFromTheEightHundredByFourEightyLayout) {
    struct Case {
        int width, height;
        Vec4 inset;
        Vec2 offset;
        int font;
    };
    // Widths scale by width / 800 and heights by height / 480. At 1600 x 960 both factors are 2.
    // At 800 x 600 they are 1 and 1.25, so 20 becomes 25 and 50 becomes 62.5 while x values stay.
    // The font follows the width: it remains 20 there, where the height would make it 25.
    const Case cases[] = {{1600, 960, {20.f, 40.f, 200.f, 100.f}, {20.f, 40.f}, 40},
                          {800, 600, {10.f, 25.f, 100.f, 62.5f}, {10.f, 25.f}, 20}};
    for (const Case& c : cases) {
        test::GameWorld g;
        g.world().services().screen = {c.width, c.height, 160.f};
        Entity root = g.world().createEntity("gui");
        // The root stays inactive while the picture, label and scaler are put together. Activating
        // it does the scaling, and no frame runs before the checks.
        root.setActive(false);
        auto& picture = root.addComponent<GuiTexture>();
        picture.pixelInset = {10.f, 20.f, 100.f, 50.f};
        // The label sits on a child object, so the test also shows that scaling reaches below the
        // object that carries the scaler.
        Entity child = g.world().createEntity("label", root);
        auto& label = child.addComponent<GuiText>();
        label.pixelOffset = {10.f, 20.f};
        label.fontSize = 20;
        auto& scale = root.addComponent<game::GuiScale>();
        root.setActive(true);
        EXPECT_EQ(picture.pixelInset, c.inset) << c.width;
        EXPECT_EQ(label.pixelOffset, c.offset) << c.width;
        EXPECT_EQ(label.fontSize, c.font) << c.width;
        EXPECT_EQ(scale.fsize, c.font);
    }
}
