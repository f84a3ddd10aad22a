/*
 * Runs the game twice with one preference file between the runs, so the level unlocked by the
 * first must be read back from disk by the second.
 */
#include "support/run_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {
const std::string kSource = GAME_SOURCE_DIR;
}

TEST(LevelThroughTheRunner, AWinByPunchingUnlocksLevelTwoForTheNextProcess) {
    // The process id keeps test processes running at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("unlock-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string prefs = (dir / "prefs.sqlite").string();
    const test::GameRun won =
        test::runGame({"--scenario", kSource + "/content/scenarios/level_won_by_punching.json", "--content",
                       kSource + "/content", "--prefs", prefs});
    EXPECT_EQ(won.exitCode, 0) << won.output;

    const std::string check = (dir / "check.json").string();
    // The unnamed stream closes when the statement ends, so the script is complete before it is
    // run.
    std::ofstream(check) << R"({"steps": [{"expectPref": "level", "equals": 2}, {"load": "gameplay"},
        {"expect": "/Canvas/InstructionPanel", "active": true}]})";
    const test::GameRun later =
        test::runGame({"--scenario", check, "--content", kSource + "/content", "--prefs", prefs});
    EXPECT_EQ(later.exitCode, 0) << later.output;
    std::filesystem::remove_all(dir);
}
