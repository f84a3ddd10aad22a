// The broken-scenario corpus: every file of tests/data/scenarios_broken is run by the game as CI runs a
// scenario, and must end with the exit code and the message its .expected file names (first line the exit
// code, second a part of the error after "FILE: "), every printed line valid JSON, and no crash.
#include "support/run_game.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <future>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Case {
    std::string name;
    std::string scenario; // the path given to --scenario, as the message names it
    int exitCode = -1;
    std::string message;
};

struct Outcome {
    test::GameRun run;
    std::vector<std::string> errors; // the "error" texts, unescaped
    std::string badLine;             // a printed line that is not a JSON object
};

Outcome play(const Case& c, const fs::path& prefs) {
    Outcome o;
    o.run = test::runGame({"--scenario", c.scenario, "--prefs", prefs.string()});
    for (const std::string& line : o.run.lines()) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_object()) {
            o.badLine = line;
            continue;
        }
        if (j.contains("error") && j["error"].is_string()) o.errors.push_back(j["error"].get<std::string>());
    }
    return o;
}

std::vector<Case> corpus() {
    std::vector<Case> cases;
    for (const auto& entry :
         fs::directory_iterator(fs::path(GAME_SOURCE_DIR) / "tests/data/scenarios_broken")) {
        if (entry.path().extension() != ".json") continue;
        Case c{entry.path().stem().string(), entry.path().string(), -1, {}};
        std::ifstream expected(fs::path(entry.path()).replace_extension(".expected"));
        std::string code;
        std::getline(expected, code);
        std::getline(expected, c.message);
        c.exitCode = code.empty() ? -1 : std::stoi(code);
        cases.push_back(std::move(c));
    }
    std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.name < b.name; });
    return cases;
}

} // namespace

TEST(BrokenScenarios, EachIsRefusedWithItsMessage) {
    const fs::path scratch = fs::temp_directory_path() / ("broken-scenarios-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    std::vector<Case> cases = corpus();
    ASSERT_FALSE(cases.empty());
    // Inputs that are no file of the corpus: a device that never ends, a folder, a name that is not UTF-8.
    const std::string badName = (scratch / "caf\xe9\xff.json").string();
    std::ofstream(badName) << R"({"steps": [{"frames": "x"}]})";
    cases.push_back({"endless device", "/dev/zero", 2, "larger than the 16 MB a scenario may be"});
    cases.push_back({"folder", scratch.string(), 2, "cannot read"});
    cases.push_back({"name not UTF-8", badName, 1, "step 0: frames: expected a whole number, got text"});

    // Side by side: each is its own process, and the table stays a matter of seconds.
    std::vector<std::future<Outcome>> runs;
    for (std::size_t i = 0; i < cases.size(); ++i)
        runs.push_back(
            std::async(std::launch::async, play, cases[i], scratch / (std::to_string(i) + ".sqlite")));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Outcome o = runs[i].get();
        EXPECT_FALSE(c.message.empty()) << c.name << ": its .expected file names no message";
        EXPECT_EQ(o.run.exitCode, c.exitCode) << c.name << "\n" << o.run.output.substr(0, 2000);
        EXPECT_TRUE(o.badLine.empty()) << c.name << ": printed a line that is not JSON: " << o.badLine;
        // The message names the file as it was given; a name that is not UTF-8 is printed replaced.
        const std::string prefix = c.name == "name not UTF-8" ? "" : c.scenario + ": ";
        bool found = false;
        for (const std::string& e : o.errors)
            found = found || e.find(prefix + c.message) != std::string::npos;
        EXPECT_TRUE(found) << c.name << ": wanted \"" << prefix << c.message << "\"\n"
                           << o.run.output.substr(0, 2000);
    }
    fs::remove_all(scratch);
}
