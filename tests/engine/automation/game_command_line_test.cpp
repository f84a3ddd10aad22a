/*
 * Runs the game as a process of its own and judges it from outside, by its exit code and the lines
 * it prints. The tests cover the plain flags, the data check over a good and a bad content folder,
 * and scenario runs that pass or fail. Scenario runs get a preferences file in the temporary
 * folder, which is removed afterwards.
 */
#include "support/run_game.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

const std::string kSource = GAME_SOURCE_DIR;

// The process id keeps test processes running side by side off each other's files. Within one
// process the same name gives the same path again, which is how the tests find their files to
// remove them.
std::string tempFile(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + name)).string();
}

// Looks for the key in its quotes anywhere in a line, without parsing it. A later match replaces
// an earlier one, and no match gives an empty string.
std::string lastLineWith(const test::GameRun& run, const std::string& key) {
    std::string found;
    for (const std::string& line : run.lines())
        if (line.find("\"" + key + "\"") != std::string::npos) found = line;
    return found;
}

} // namespace

TEST(CommandLine, HelpVersionAndUnknownFlags) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* printed;
    };
    // Refused arguments end with 2, unlike the 1 that bad data and failed scenarios give in the
    // tests below.
    const Case cases[] = {
        {{"--help"}, 0, "--scenario"},
        {{"--version"}, 0, "skyguardian "},
        {{"--no-such-flag"}, 2, ""},
        {{"--platform", "ios"}, 2, ""},
    };
    for (const Case& c : cases) {
        const test::GameRun run = test::runGame(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.front();
        EXPECT_NE(run.output.find(c.printed), std::string::npos) << c.args.front();
    }
}

TEST(CommandLine, CheckDataListsEveryProblemAndFails) {
    // The good folder goes first: it shows that the check can pass, so the failure below comes
    // from the bad data.
    const test::GameRun good = test::runGame({"--check-data", "--content", kSource + "/content"});
    EXPECT_EQ(good.exitCode, 0) << good.output;
    const test::GameRun bad =
        test::runGame({"--check-data", "--content", kSource + "/tests/data/bad_content"});
    EXPECT_EQ(bad.exitCode, 1);
    // All the messages are looked for in the output of one run, so a file that cannot be parsed
    // must not keep the others from being checked.
    EXPECT_NE(bad.output.find("scenes/bad.json: /Hero: layer: layer 40 is outside 0..31"), std::string::npos)
        << bad.output;
    EXPECT_NE(bad.output.find("scenes/broken.json: /: not valid JSON"), std::string::npos) << bad.output;
    // A model the data names, a state its model lacks, a bone its skeleton lacks, a model file that
    // does not load.
    for (const char* line :
         {"templates/fighter.json: /Fighter/Body: SkinnedMeshRenderer.model: no mesh named \"robot\"",
          "templates/fighter.json: /Fighter: Animator.states[1].name: model \"fighter\" has no animation "
          "\"Dance\"",
          "templates/fighter.json: /Fighter/Hand: BoneFollower.bone: model \"fighter\" has no bone \"tail\"",
          "models/broken.glb: /: not a readable glTF file"})
        EXPECT_NE(bad.output.find(line), std::string::npos) << line << "\n" << bad.output;
}

TEST(AutomationRunner, TheSampleScenarioPassesAndRepeatsBitForBit) {
    const std::vector<std::string> args = {"--scenario", kSource + "/content/scenarios/sample_time.json",
                                           "--content",  kSource + "/content",
                                           "--prefs",    tempFile("a.sqlite")};
    const test::GameRun first = test::runGame(args);
    // Same arguments, the preferences path included, and nothing is removed in between: whatever
    // the first run left there must not change the hash.
    const test::GameRun second = test::runGame(args);
    EXPECT_EQ(first.exitCode, 0) << first.output;
    const std::string hash = lastLineWith(first, "hash");
    // Two runs that print no hash would compare equal below.
    ASSERT_FALSE(hash.empty());
    EXPECT_EQ(hash, lastLineWith(second, "hash"));
    std::filesystem::remove(tempFile("a.sqlite"));
}

TEST(AutomationRunner, AFailedExpectationFailsTheRunAndSaysWhy) {
    const std::string scenario = tempFile("failing.json");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the game opens it. Three of the steps fail: the count of 5 when one blink has
    // happened, text given for a float, and the unknown step. The called Blink brings the count
    // from 1 to 2, so the second expectation holds.
    std::ofstream(scenario) << R"({"steps": [
        {"load": "sample"},
        {"seconds": 1.1},
        {"expect": "/Clock", "component": "Blinker", "field": "blinks", "equals": 5},
        {"call": "/Clock", "component": "Blinker", "op": "Blink"},
        {"expect": "/Clock", "component": "Blinker", "field": "blinks", "equals": 2},
        {"set": "/Clock", "component": "Blinker", "field": "period", "value": "fast"},
        {"frobnicate": 1}
    ]})";
    const test::GameRun run = test::runGame(
        {"--scenario", scenario, "--content", kSource + "/content", "--prefs", tempFile("b.sqlite")});
    EXPECT_EQ(run.exitCode, 1);
    const auto lines = run.lines();
    ASSERT_FALSE(lines.empty());
    // The last line printed is the summary. A count of 3 also shows that the run goes on after a
    // failed step, since the failures lie at the third, sixth and seventh steps.
    const auto done = nlohmann::json::parse(lines.back());
    EXPECT_EQ(done["failures"], 3) << run.output;
    EXPECT_NE(run.output.find("expected 5, got 1"), std::string::npos);
    EXPECT_NE(run.output.find("expected float, got text"), std::string::npos);
    EXPECT_NE(run.output.find("unknown step"), std::string::npos);
    std::filesystem::remove(scenario);
    std::filesystem::remove(tempFile("b.sqlite"));
}
