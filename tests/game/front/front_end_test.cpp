/*
 * Plays the front-end scenes in a test world: a test loads "menu" or "selection", works on
 * components found by their scene path, lets frames pass and reads back buttons, time, sound or
 * the active scene. Chosen level and hero sit in singletons and statics, so a value has to be set
 * before the load that is to see it. The last test works from outside instead: it runs the game
 * twice through the scenario runner with one preferences file, so the second run starts from what
 * the first one saved.
 */
#include "support/game_world.h"
#include "support/run_game.h"

#include "engine/scene/scene_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "game/flow/front_end.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_select.h"
#include "game/flow/preferences.h"
#include "game/hero/spawn_prefabs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

using namespace engine;

namespace {

// Keeps the order of LevelButtons, so index 0 stands for level 1 and the result can be compared
// with a table row directly.
std::vector<bool> levelButtons(test::GameWorld& g) {
    auto* select = g.find("/SelectController").getComponent<game::LevelSelect>();
    std::vector<bool> out;
    for (const auto& b : select->LevelButtons)
        out.push_back(b->interactable);
    return out;
}

} // namespace

TEST(LevelLock, FollowsTheSavedProgressOnlyWhenLocked) {
    struct Case {
        const char* name;
        int saved; // 0: an empty store
        bool locked;
        std::vector<bool> interactable;
    };
    const Case cases[] = {
        {"first launch", 0, true, {true, false, false, false}},
        {"after winning level 1", 2, true, {true, true, false, false}},
        {"lock off", 0, false, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        test::GameWorld g;
        // Stored before the load, so the scene starts with it. A saved 2 opens the first two
        // buttons; 0 skips the write and leaves the store empty.
        if (c.saved) game::Preferences::Instance().setLevel(c.saved);
        g.load("selection");
        auto* select = g.find("/SelectController").getComponent<game::LevelSelect>();
        if (!c.locked) {
            // The lock is scene data; a build without it keeps every button as the scene made it.
            select->Locked = false;
            // The load ran with the lock on and has already switched buttons off. With all of them
            // back on, a button found off afterwards could only be the work of LevelStatus.
            for (auto& b : select->LevelButtons)
                b->interactable = true;
            select->LevelStatus();
        }
        EXPECT_EQ(levelButtons(g), c.interactable) << c.name;
    }
}

TEST(LevelSelection, TheBarFollowsTheLoadAndShowsFullFromNinetyPercent) {
    test::GameWorld g;
    g.load("selection");
    auto* select = g.find("/SelectController").getComponent<game::LevelSelect>();
    g.click("/Canvas/HeroPanel/Hero1");
    EXPECT_EQ(game::LevelSelect::selectedCharacter, 1);
    select->PlayLevel(1);
    select->async->allowActivation = false; // hold the switch to watch the bar at the top
    g.world().frames(5);
    // While activation is held the load stays at 0.9, yet the bar already reads 1: it is scaled to
    // the held maximum, not a copy of the progress.
    EXPECT_FLOAT_EQ(select->async->progress(), 0.9f);
    EXPECT_FLOAT_EQ(select->FillBar->value, 1.f);
    EXPECT_EQ(game::GameManager::Instance().CurrentLevel, 1);
    EXPECT_EQ(game::GameManager::Instance().SessionStatus, 1);
    // Once released, the pending load completes within two frames, and the hero picked by the
    // click above, number 1, is the one spawned.
    select->async->allowActivation = true;
    g.world().frames(2);
    EXPECT_EQ(g.world().scenes().activeName(), "gameplay");
    EXPECT_EQ(game::SpawnPrefabs::currentPlayer.name(), "HeroFlyer(Clone)");
}

TEST(BackKey, OpensTheExitDialogInTheMenuAndLeavesSelectionOnlyOnAndroid) {
    for (const bool android : {true, false}) {
        test::GameWorld g;
        // The profile goes in before the scene loads, so the controllers run under the chosen
        // platform from their first frame.
        g.world().services().platform->setProfile(android ? PlatformProfile::Android
                                                          : PlatformProfile::Desktop);
        g.load("menu");
        g.world().services().input.setKey(Key::Back, true);
        g.world().frames(2);
        EXPECT_EQ(static_cast<bool>(g.find("/Canvas/ExitDialog")), android) << "android " << android;
        g.load("selection");
        // The press held over the scene change was the menu's; the selection acts on a new one.
        g.world().frames(2);
        EXPECT_EQ(g.world().scenes().activeName(), "selection");
        g.world().services().input.setKey(Key::Back, false);
        // A frame with the key up has to pass between release and press; without it the key would
        // look held throughout and no new press would be seen.
        g.world().frame();
        g.world().services().input.setKey(Key::Back, true);
        g.world().frames(2);
        EXPECT_EQ(g.world().scenes().activeName(), android ? "menu" : "selection") << "android " << android;
    }
}

TEST(ExitDialog, EachOpeningDrawsAnAppAndItsButtonOpensThatAppsLink) {
    test::GameWorld g;
    g.load("menu");
    auto* menu = g.find("/MenuController").getComponent<game::MainMenu>();
    std::set<int> drawn;
    // If both apps are equally likely, twenty openings miss one of them about twice in a million
    // runs, so the check on the drawn set below is practically stable.
    for (int i = 0; i < 20; ++i) {
        menu->ExitDialog.setActive(true);
        auto* exit = menu->ExitDialog.getComponent<game::ExitDialog>();
        drawn.insert(exit->random);
        EXPECT_EQ(exit->_adsImage->picture, exit->adsArray[static_cast<std::size_t>(exit->random)]._image);
        g.click("/Canvas/ExitDialog/Promo");
        // The platform keeps a list of opened addresses that grows with each click, so the newest
        // entry belongs to this round.
        EXPECT_EQ(g.world().services().platform->openedAddresses().back(),
                  exit->adsArray[static_cast<std::size_t>(exit->random)]._url.url);
        // Closing makes the next setActive(true) a real change of state, which is what draws an
        // app again.
        menu->ExitDialog.setActive(false);
    }
    EXPECT_EQ(drawn.size(), 2u) << "both promoted apps come up";
}

TEST(MainMenu, RestoresNormalTimeAndSoundAfterAResultPanel) {
    test::GameWorld g;
    // Stopped time and paused sound are set up before the load, so the values read afterwards show
    // what entering the menu does to them.
    g.world().time().setTimeScale(0.f);
    g.audio().setPaused(true);
    g.load("menu");
    EXPECT_EQ(g.world().time().timeScale(), 1.f);
    EXPECT_FALSE(g.audio().paused());
    EXPECT_EQ(g.world().services().platform->targetFrameRate(), 60);
}

TEST(Launches, FirstThenSavedThroughTheRunner) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // preferences.
    const auto dir = std::filesystem::temp_directory_path() / ("launch-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string prefs = (dir / "prefs.sqlite").string();
    const std::string source = GAME_SOURCE_DIR;
    const test::GameRun first =
        test::runGame({"--scenario", source + "/content/scenarios/front_end_first_launch.json", "--content",
                       source + "/content", "--prefs", prefs});
    EXPECT_EQ(first.exitCode, 0) << first.output;
    const std::string later = (dir / "later.json").string();
    // The stream is a temporary, closed at the end of this statement, so the scenario is fully on
    // disk before the second run reads it.
    std::ofstream(later) << R"({"steps": [{"load": "start"}, {"frames": 1},
        {"expectEntity": "/Canvas/PrivacyPanel", "exists": false},
        {"click": "/Canvas/Background/TapToPlay"}, {"frames": 1}, {"expect": "scene", "equals": 1},
        {"click": "/Canvas/Menu/PlayButton"}, {"frames": 1}, {"expect": "scene", "equals": 2}]})";
    // Same preferences path as the first run; that is why the privacy panel is expected to be
    // gone.
    const test::GameRun second =
        test::runGame({"--scenario", later, "--content", source + "/content", "--prefs", prefs});
    EXPECT_EQ(second.exitCode, 0) << second.output;
    // The checks above do not stop the test when they fail, so the directory is removed in that
    // case too.
    std::filesystem::remove_all(dir);
}
