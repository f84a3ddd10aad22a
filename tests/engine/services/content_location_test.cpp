/*
 * Checks where the game looks for its content and what it says when there is none. Each test
 * builds a small install tree in the temporary folder, marks chosen folders as content and passes
 * a search description to the lookup. The order is the command-line flag, the environment
 * variable, the folder beside the executable, then the shared data folder. A place the player
 * named ends the search even when it holds nothing.
 */
#include "engine/platform/content_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace engine;

namespace {

// An unpacked install: <root>/bin for the executable, <root>/share/skyguardian for its content, and
// folders a player might name. Which of them hold content is up to each case.
class ContentLookup : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time apart. Ids are used again,
        // so leftovers under the same name are cleared first.
        root = std::filesystem::temp_directory_path() / ("content-lookup-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        for (const char* folder : {"bin", "bin/content", "share/skyguardian", "named", "fromEnv", "empty"})
            std::filesystem::create_directories(root / folder);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // A folder counts as content once it has a build.json; the lookup does not need more in it
    // than an empty object.
    void giveContent(const std::string& folder) { std::ofstream(root / folder / "build.json") << "{}"; }

    // Names are relative to the root. An empty one is passed on as empty, since joining it to the
    // root would name the root itself instead of meaning "not given".
    ContentSearch search(const std::string& flag, const std::string& env) const {
        ContentSearch s;
        s.flag = flag.empty() ? "" : (root / flag).string();
        s.flagName = "--content";
        s.environment = env.empty() ? "" : (root / env).string();
        s.environmentName = "SKYGUARDIAN_CONTENT";
        s.executableFolder = root / "bin";
        s.dataFromExecutable = "../share/skyguardian";
        return s;
    }

    std::filesystem::path root;
};

} // namespace

TEST_F(ContentLookup, TheFirstPlaceInOrderWins) {
    struct Case {
        const char* flag;
        const char* env;
        std::vector<std::string> withContent;
        const char* found; // relative to the root
    };
    // Each row takes away the place that won before it. In the second row "named" still holds
    // content but no flag points there, so it must be ignored.
    const Case cases[] = {
        {"named", "fromEnv", {"named", "fromEnv", "bin/content", "share/skyguardian"}, "named"},
        {"", "fromEnv", {"named", "fromEnv", "bin/content", "share/skyguardian"}, "fromEnv"},
        {"", "", {"bin/content", "share/skyguardian"}, "bin/content"},
        {"", "", {"share/skyguardian"}, "share/skyguardian"},
    };
    for (const Case& c : cases) {
        for (const std::string& folder : c.withContent)
            giveContent(folder);
        const ContentLocation location = findContent(search(c.flag, c.env));
        // Paths compare by their text, so the shared folder must come back with the "bin/.." part
        // already resolved.
        EXPECT_EQ(location.folder, root / c.found) << c.found;
        // The rows share one tree, so every marker is removed before the next row. Removing a file
        // that is not there is no error.
        std::filesystem::remove(root / "named/build.json");
        std::filesystem::remove(root / "fromEnv/build.json");
        std::filesystem::remove(root / "bin/content/build.json");
        std::filesystem::remove(root / "share/skyguardian/build.json");
    }
}

TEST_F(ContentLookup, ANamedFolderWithoutContentIsNotPassedOver) {
    // A typo in --content or the variable must not quietly play the installed content instead.
    giveContent("share/skyguardian");
    // Run once for the flag and once for the variable. The message must name the source and the
    // full folder, so that the player sees which setting to correct.
    for (const auto& [flag, env, named] :
         {std::tuple{"empty", "", "--content "}, {"", "empty", "$SKYGUARDIAN_CONTENT "}}) {
        const ContentLocation location = findContent(search(flag, env));
        EXPECT_FALSE(location.found());
        EXPECT_NE(
            location.error().find(std::string(named) + (root / "empty").string() + " (no build.json there)"),
            std::string::npos)
            << location.error();
    }
}

// The places are listed in search order, with the two unset ones included, so the whole text is
// compared.
TEST_F(ContentLookup, NothingFoundNamesEveryPlaceTried) {
    const ContentLocation location = findContent(search("", ""));
    EXPECT_FALSE(location.found());
    EXPECT_EQ(location.error(),
              "no game content found (a folder with build.json); tried: --content (not given); "
              "$SKYGUARDIAN_CONTENT (not set); " +
                  (root / "bin/content").string() + "; " + (root / "share/skyguardian").string());
}

// Relies on the test program being built under the name "engine_tests".
TEST(ExecutableFolder, IsTheFolderOfThisTestProgram) {
    const std::filesystem::path folder = executableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "engine_tests"));
}
