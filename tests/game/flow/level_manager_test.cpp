/*
 * Drives whole levels through the gameplay scene and checks how a level is briefed, timed, won,
 * lost and followed by the next. The fixture loads the scene and finds its manager, then dismisses
 * the briefing, which is what lets game time run. Outcome tests change Objectives or GameStatus by
 * hand, call OnLevelCheck(), and advance the clock past a wait of about two seconds before they
 * look for the result panel. The chosen level and hero live in globals that the load reads, so
 * they are set before it.
 */
#include "support/game_world.h"

#include "engine/audio/audio_output.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/text.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_select.h"
#include "game/flow/preferences.h"
#include "game/hero/spawn_prefabs.h"
#include "kits/character/third_person_controller.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;
using game::GameManager;
using game::LevelManager;

namespace {

// Holds one world and a pointer to the manager of the scene loaded in it. start() has to run
// first, since play() needs the loaded canvas and timerText() follows the pointer. After a scene
// reload the pointer belongs to the scene that was replaced and must be looked up again.
class LevelFlow : public ::testing::Test {
protected:
    // The level is chosen before the load because the manager picks its level while the scene
    // loads. A failed ASSERT here leaves only this helper, not the calling test.
    void start(int level) {
        GameManager::Instance().CurrentLevel = level;
        g.load("gameplay");
        manager = g.find("/GameController").getComponent<LevelManager>();
        ASSERT_NE(manager, nullptr);
    }
    // The click alone puts time back to normal speed; the frame after it gives the level its first
    // moment of play, in which a timed level already takes its first tick.
    void play() {
        g.click("/Canvas/InstructionPanel/OkButton");
        g.world().frame();
    }
    // An empty result from find() is read as "not on screen": the same panel path is found before
    // it is dismissed and not found after.
    bool shown(const char* panel) { return static_cast<bool>(g.find(std::string("/Canvas/") + panel)); }
    std::string timerText() { return manager->Game_Elements.Timer_txt->text; }
    // The level's fighters would end a long countdown test early.
    void keepHeroAlive() {
        game::SpawnPrefabs::currentPlayer.getComponent<kits::ThirdPersonController>()->currentHealth = 1e9f;
    }

    test::GameWorld g;
    LevelManager* manager = nullptr;
};

} // namespace

TEST_F(LevelFlow, LevelStartPlacesTheHeroAndBriefsWithTheGamePaused) {
    start(4);
    const Entity hero = game::SpawnPrefabs::currentPlayer;
    ASSERT_TRUE(hero);
    EXPECT_EQ(manager->PlayerMain, hero);
    // A distance is never negative, so comparing it with 0 simply limits how far the hero may
    // stand from the spawn point.
    EXPECT_NEAR(
        glm::distance(hero.transform().position(), g.find("/SpawnPoints/Spawn4").transform().position()), 0.f,
        1e-4f);
    EXPECT_NEAR(hero.transform().eulerAngles().y, 90.f, 1e-3f);
    EXPECT_TRUE(g.find("/Levels/Level4"));
    EXPECT_FALSE(g.find("/Levels/Level1"));
    EXPECT_EQ(manager->Objectives, 10); // six fighters, three riflemen, the rocket soldier
    EXPECT_TRUE(shown("InstructionPanel"));
    EXPECT_EQ(manager->Game_Elements.InstructionText->text,
              "Sunset at the harbour: clear the quay and the piers of every fighter and soldier.");
    EXPECT_EQ(g.world().time().timeScale(), 0.f);
    // Level 4 has no time limit, so both the flag and the timer widget stay off. Level 3 is the
    // timed one in these tests.
    EXPECT_FALSE(manager->isTimerEnabled);
    EXPECT_FALSE(shown("Timer"));
    play();
    EXPECT_EQ(g.world().time().timeScale(), 1.f);
    EXPECT_FALSE(shown("InstructionPanel"));
}

TEST_F(LevelFlow, CountdownShowsMinutesSecondsTurnsRedAndTimesOutOnTheTickThatShowsZero) {
    start(3); // 90 seconds
    keepHeroAlive();
    ASSERT_TRUE(manager->isTimerEnabled);
    EXPECT_TRUE(shown("Timer"));
    g.world().advanceSeconds(3.0); // the briefing holds the game: no tick behind it
    EXPECT_FLOAT_EQ(manager->LevelTime, 90.f);
    play(); // the first tick comes with the first frame of play
    // 90 - 1 = 89 seconds, which is 1 minute and 29 seconds, hence "01:29" below.
    EXPECT_FLOAT_EQ(manager->LevelTime, 89.f);
    EXPECT_EQ(timerText(), "01:29");
    // 89 - 74 leaves 15 seconds. By then the text has to be red and the countdown sound active;
    // the test does not fix the second at which either begins.
    g.world().advanceSeconds(74.0);
    EXPECT_EQ(timerText(), "00:15");
    EXPECT_EQ(manager->Game_Elements.Timer_txt->color, Color::red());
    EXPECT_TRUE(g.find("/Audio/CountDown"));
    // 15 - 14 = 1: the last second still counts as play, so the loss must not be set yet.
    g.world().advanceSeconds(14.0);
    EXPECT_EQ(timerText(), "00:01");
    EXPECT_FALSE(GameManager::Instance().isLost());
    // The tick from 1 to 0 has to show "00:00", set the loss and stop the countdown sound
    // together, without a further tick.
    g.world().advanceSeconds(1.0);
    EXPECT_EQ(timerText(), "00:00");
    EXPECT_TRUE(GameManager::Instance().isLost());
    EXPECT_FALSE(g.find("/Audio/CountDown"));
    // The failure panel comes after a wait, so the clock goes slightly past two seconds. Game time
    // must still be running during that wait and stop once the panel is up.
    g.world().advanceSeconds(2.05);
    EXPECT_TRUE(shown("LevelFailed"));
    EXPECT_EQ(g.world().time().timeScale(), 0.f);
    EXPECT_EQ(game::Preferences::Instance().Level(), 1);
}

TEST_F(LevelFlow, PauseFreezesTheCountdownAndResumeRunsIt) {
    start(3);
    keepHeroAlive();
    play();
    g.world().advanceSeconds(5.0);
    // By the sums of the countdown test this is 90 - 1 - 5 = 84. It is read rather than written
    // out, so the checks below depend only on the difference.
    const float left = manager->LevelTime;
    g.click("/Canvas/HUD/PauseButton");
    EXPECT_TRUE(shown("PausePanel"));
    g.ads().closeAd(); // the pause placement's ad, when one was ready
    g.world().frames(600);
    EXPECT_FLOAT_EQ(manager->LevelTime, left);
    g.click("/Canvas/PausePanel/ResumeButton");
    if (g.ads().showing()) {
        // The resume placement's ad covers the game: the countdown waits for it to close.
        g.world().frames(120);
        EXPECT_FLOAT_EQ(manager->LevelTime, left);
        g.ads().closeAd();
    }
    // Two seconds of play must take exactly two ticks, for example from 84 to 82. Time spent
    // paused or behind the ad must not be made up for here.
    g.world().advanceSeconds(2.0);
    EXPECT_FLOAT_EQ(manager->LevelTime, left - 2.f);
}

// Winning level 1 twice over must save 2 and not 3, although two win sequences run. The outcome is
// settled when the wait ends, so a loss reported in the meantime takes the place of the win and
// unlocks nothing.
TEST_F(LevelFlow, WinUnlocksTheNextLevelOnceAndALateLossBeforeTheDecisionTurnsItIntoAFailure) {
    struct Case {
        const char* name;
        bool lateLoss;
        const char* panel;
        int unlocked;
    };
    const Case cases[] = {{"win", false, "LevelComplete", 2},
                          {"loss during the wait", true, "LevelFailed", 1}};
    for (const Case& c : cases) {
        // Each case needs its own world: the second expects a saved level of 1 after the first has
        // unlocked 2.
        test::GameWorld fresh;
        GameManager::Instance().CurrentLevel = 1;
        fresh.load("gameplay");
        auto* m = fresh.find("/GameController").getComponent<LevelManager>();
        fresh.click("/Canvas/InstructionPanel/OkButton");
        // Two kills in one frame: both reach the win branch and run their own sequences.
        m->Objectives -= 1;
        m->OnLevelCheck();
        m->Objectives -= 1;
        m->OnLevelCheck();
        fresh.world().advanceSeconds(1.0);
        // The loss arrives one second into the win's wait. The 1.1 seconds that follow bring the
        // total since the win to 2.1, so the failure panel is due when that first wait ends.
        if (c.lateLoss) {
            GameManager::Instance().GameStatus = GameManager::kLoose;
            m->OnLevelCheck();
        }
        fresh.world().advanceSeconds(1.1);
        EXPECT_TRUE(fresh.find(std::string("/Canvas/") + c.panel)) << c.name;
        EXPECT_EQ(game::Preferences::Instance().Level(), c.unlocked) << c.name;
        EXPECT_EQ(fresh.world().time().timeScale(), 0.f) << c.name;
    }
}

TEST_F(LevelFlow, TheOutcomeSilencesEverySoundButTheResultAndPlaysItsClip) {
    struct Case {
        const char* name;
        bool win;
        const char* clip;
    };
    for (const Case c : {Case{"win", true, "level_complete"}, Case{"loss", false, "level_failed"}}) {
        test::GameWorld fresh;
        engine::RecordingAudioOutput output;
        // The recorder is attached before the load, so it also hears the sounds the scene starts
        // by itself.
        fresh.audio().setOutput(&output);
        fresh.load("gameplay");
        auto* m = fresh.find("/GameController").getComponent<LevelManager>();
        fresh.click("/Canvas/InstructionPanel/OkButton");
        fresh.world().frame();
        EXPECT_TRUE(fresh.find("/Audio/Music")) << c.name;
        if (c.win)
            m->Objectives = 0;
        else
            GameManager::Instance().GameStatus = GameManager::kLoose;
        // No frame runs between this call and the checks, so the silencing and the result clip
        // both have to happen inside it.
        m->OnLevelCheck();
        EXPECT_FALSE(fresh.find("/Audio/Music")) << c.name;
        EXPECT_TRUE(m->SFX_Elements.FXAudioSource->enabled()) << c.name;
        // The source that plays the result is itself in this list and has to stay enabled, so it
        // is skipped.
        for (const auto& source : m->allAudioSource) {
            if (source.get() == m->SFX_Elements.FXAudioSource.get()) continue;
            EXPECT_FALSE(source->enabled()) << c.name;
        }
        // back() on an empty list is undefined, so the test stops here if nothing was recorded.
        ASSERT_FALSE(output.events().empty()) << c.name;
        // The play event has to be the last one: the other sources are silenced first, and nothing
        // may stop or follow the result clip.
        EXPECT_EQ(output.events().back().kind, engine::RecordingAudioOutput::Kind::Play) << c.name;
        EXPECT_EQ(output.events().back().clip, c.clip) << c.name;
    }
}

TEST_F(LevelFlow, AKillThatLeavesObjectivesChangesNothing) {
    start(2);
    play();
    manager->Objectives -= 1;
    manager->OnLevelCheck();
    // Three seconds is longer than the 2.1 after which the winning tests find their panel, so a
    // missing panel here means no win and not a look taken too early.
    g.world().advanceSeconds(3.0);
    EXPECT_FALSE(shown("LevelComplete"));
    EXPECT_TRUE(g.find("/Audio/Music"));
    EXPECT_EQ(g.world().time().timeScale(), 1.f);
}

TEST_F(LevelFlow, TheLastLevelShowsTheFinalPanelWithoutANextButtonAndNextLevelOnlyHidesTheMinimap) {
    // Progress already stands at the last level, so a win that still raised it would save 5.
    game::Preferences::Instance().setLevel(4);
    start(4);
    play();
    manager->Objectives = 0;
    manager->OnLevelCheck();
    g.world().advanceSeconds(2.1);
    EXPECT_TRUE(shown("FinalComplete"));
    EXPECT_FALSE(shown("LevelComplete"));
    EXPECT_EQ(game::Preferences::Instance().Level(), 4);
    EXPECT_FALSE(g.find("/Canvas/FinalComplete/NextButton")); // nothing follows the last level
    // Called directly because the final panel has no button for it. The level number stays at 4
    // and no loading screen appears, so no reload was asked for.
    manager->NextLevel();
    g.world().frame();
    EXPECT_FALSE(g.find("/MiniMap"));
    EXPECT_EQ(GameManager::Instance().CurrentLevel, 4);
    EXPECT_FALSE(shown("LoadingScreen"));
}

TEST_F(LevelFlow, WinningAnEarlierLevelKeepsTheSavedProgress) {
    // Level 3 is already open when level 2 is won. A win that always added one to the saved level
    // would make it 4.
    game::Preferences::Instance().setLevel(3);
    start(2);
    play();
    manager->Objectives = 0;
    manager->OnLevelCheck();
    g.world().advanceSeconds(2.1);
    EXPECT_TRUE(shown("LevelComplete"));
    EXPECT_EQ(game::Preferences::Instance().Level(), 3);
}

TEST_F(LevelFlow, NextLevelReloadsTheSceneWithTheLevelRaised) {
    start(1);
    play();
    manager->Objectives = 0;
    manager->OnLevelCheck();
    g.world().advanceSeconds(2.1);
    g.click("/Canvas/LevelComplete/NextButton");
    EXPECT_TRUE(shown("LoadingScreen"));
    g.world().frame(); // the load takes effect at the end of the frame
    auto* reloaded = g.find("/GameController").getComponent<LevelManager>();
    ASSERT_NE(reloaded, nullptr);
    // Only the two addresses are compared. The old pointer must not be followed once its scene has
    // been replaced.
    EXPECT_NE(reloaded, manager);
    EXPECT_EQ(reloaded->Current, 2);
    EXPECT_TRUE(g.find("/Canvas/InstructionPanel"));
}

// The level number and the hero index come from buttons and the runner, where no content check sees
// them. One out of range is logged with where it was read, that step does nothing, and the scene still
// answers: its pause panel leads back to the main menu.
TEST(LevelData, ALevelOrHeroOutsideItsListIsLoggedAndSkippedAndTheMenuStillWorks) {
    // level counts from 1 and hero from 0. The last two fields say which steps must still work: a
    // bad level loses the briefing but keeps the hero, and a bad hero loses the hero but keeps the
    // briefing.
    struct Case {
        int level;
        int hero;
        const char* logged; // null: nothing to report
        bool briefed;
        bool heroSpawned;
    };
    // Level 0 becomes index -1, and level 5 becomes index 4, just past the four levels. The hero
    // index is used as it is, so 3 is just past heroes 0 to 2. The rows with nothing logged prove
    // that valid values stay quiet.
    const Case cases[] = {
        {0, 0, "/GameController: LevelManager: Levels: index -1 (from GameManager.CurrentLevel - 1)", false,
         true},
        {5, 0, "/GameController: LevelManager: Levels: index 4 (from GameManager.CurrentLevel - 1)", false,
         true},
        {7, 0, "/GameController: LevelManager: Levels: index 6 (from GameManager.CurrentLevel - 1)", false,
         true},
        {2, 0, nullptr, true, true},
        {2, -1, "/GameController: SpawnPrefabs: players: index -1 (from LevelSelect.selectedCharacter)", true,
         false},
        {2, 3, "/GameController: SpawnPrefabs: players: index 3 (from LevelSelect.selectedCharacter)", true,
         false},
        {2, 2, nullptr, true, true},
    };
    for (const Case& c : cases) {
        const std::string name = fmt::format("level {} hero {}", c.level, c.hero);
        test::GameWorld g;
        GameManager::Instance().CurrentLevel = c.level;
        game::LevelSelect::selectedCharacter = c.hero;
        g.load("gameplay");
        const auto& lines = g.log().lines();
        // Finds the first report of a bad index, or the end of the log when there is none. The log
        // is read straight after the load, before any frame runs.
        const auto reported = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("is outside the array") != std::string::npos;
        });
        if (c.logged) {
            // An ASSERT, because the next lines read through the iterator and the end of the log
            // cannot be read.
            ASSERT_NE(reported, lines.end()) << name;
            // With a start position of 0, rfind can match only at the very beginning, so this is a
            // prefix test: the line must open with the object and the source of the index.
            EXPECT_EQ(reported->rfind(c.logged, 0), 0u) << name << ": " << *reported;
            EXPECT_NE(reported->find("holds"), std::string::npos) << name << ": the size is named";
        } else {
            EXPECT_EQ(reported, lines.end()) << name << ": nothing is wrong, yet a line was logged";
        }
        EXPECT_EQ(static_cast<bool>(g.find("/Canvas/InstructionPanel")), c.briefed) << name;
        // Without a briefing there is no OK button to restart time, so a skipped level must leave
        // the game running at normal speed.
        EXPECT_EQ(g.world().time().timeScale(), c.briefed ? 0.f : 1.f) << name;
        EXPECT_EQ(static_cast<bool>(game::SpawnPrefabs::currentPlayer), c.heroSpawned) << name;
        g.world().frames(30);
        g.click("/Canvas/HUD/PauseButton");
        g.click("/Canvas/PausePanel/MenuButton");
        g.world().frame();
        EXPECT_EQ(g.world().scenes().activeIndex(), 1) << name;
    }
}

TEST(LevelTimerText, FormatsMinutesAndSeconds) {
    // 125 is 2 x 60 + 5, so "02:05". 89.9 shows that fractions are cut off and not rounded: it
    // gives "01:29", not "01:30".
    const std::pair<float, const char*> cases[] = {
        {125.f, "02:05"}, {59.f, "00:59"}, {0.f, "00:00"}, {600.f, "10:00"}, {89.9f, "01:29"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(LevelManager::formatTime(seconds), text) << seconds;
}
