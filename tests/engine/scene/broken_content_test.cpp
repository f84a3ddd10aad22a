// Every class of broken content the loader must answer with a clear error instead of a crash, a hang or a
// silent clamp. The committed corpus (tests/data/broken_content) holds one file or entry per class and
// expected.txt the lines --check-data must print for it; the cases too large to commit are made here.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>

namespace {

struct CheckRun {
    int exitCode = -1;
    std::set<std::string> lines;
};

CheckRun checkData(const std::filesystem::path& content) {
    CheckRun run;
    const std::string command =
        std::string(GAME_BINARY) + " --check-data --content '" + content.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    std::string line;
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        if (line.find(" problem(s)") == std::string::npos) run.lines.insert(line);
        line.clear();
    }
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::set<std::string> readLines(const std::filesystem::path& file) {
    std::set<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.insert(line);
    return lines;
}

} // namespace

TEST(BrokenContent, CheckDataReportsEveryClassWithItsMessage) {
    const std::filesystem::path corpus = std::filesystem::path(GAME_SOURCE_DIR) / "tests/data/broken_content";
    const std::set<std::string> expected = readLines(corpus / "expected.txt");
    ASSERT_FALSE(expected.empty());
    const CheckRun run = checkData(corpus);
    EXPECT_EQ(run.exitCode, 1);
    for (const std::string& line : expected)
        EXPECT_TRUE(run.lines.count(line)) << "missing: " << line;
    for (const std::string& line : run.lines)
        EXPECT_TRUE(expected.count(line)) << "not expected: " << line;
}

TEST(BrokenContent, FilesPastTheSizeAndEntityLimitsAreRefused) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "broken_content_limits";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "scenes");
    std::ofstream(root / "build.json") << R"({"scenes": [{"name": "huge", "file": "scenes/huge.json"},
                                                        {"name": "crowd", "file": "scenes/crowd.json"}]})";
    // Sparse: 17 MiB on paper, nothing on disk; the loader must refuse it before reading a byte.
    std::ofstream(root / "scenes/huge.json") << "{}";
    std::filesystem::resize_file(root / "scenes/huge.json", 17u << 20);
    {
        std::ofstream crowd(root / "scenes/crowd.json");
        crowd << R"({"entities": [{"name": "e"})";
        for (int i = 0; i < 20000; ++i)
            crowd << R"(, {"name": "e"})";
        crowd << "]}";
    }
    const CheckRun run = checkData(root);
    std::filesystem::remove_all(root);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.lines,
              (std::set<std::string>{
                  "build.json: /: scenes[0].file: \"scenes/huge.json\" has 17825792 bytes, more than the "
                  "16777216 allowed",
                  "scenes/crowd.json: /?: more than 20000 entities in one file",
              }));
}
