/*
 * Checks which addresses the platform agrees to open, how they are written to the log and how the
 * program that opens them is run. The first tests pass true to the platform and read back its list
 * of opened addresses; the fixture's tests pass false and start a real child process. Such a
 * process outlives the call that started it, so its result is known only after a later reap. The
 * fixture's script waits for a gate file, which lets a test decide when it may finish.
 */
#include "engine/log/log.h"
#include "engine/platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace engine;

TEST(OpenAddress, OnlyWebAndStoreAddressesAreOpened) {
    struct Case {
        const char* address;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.com/privacy", true},
        {"http://example.com", true},
        {"market://details?id=com.example.game", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n", false},
    };
    // A new log and platform for each case keep the list of opened addresses at 0 or 1.
    for (const Case& c : cases) {
        CaptureLog log;
        Platform platform(log, true);
        EXPECT_EQ(platform.openAddress(c.address), c.opened) << c.address;
        EXPECT_EQ(platform.openedAddresses().size(), c.opened ? 1u : 0u) << c.address;
    }
}

// A raw line break would split one refusal into two lines, the second looking like a real entry.
// Control and non-ASCII bytes are written as text instead, so the break becomes the four
// characters \x0a and each refusal stays on one line.
TEST(OpenAddress, AnAddressCannotForgeALogLine) {
    CaptureLog log;
    Platform platform(log, true);
    platform.openAddress("https://a.example/\nOpen address: https://forged.example");
    platform.openAddress("https://a.example/\xff\x1b[2J");
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0],
              "Refused to open address: https://a.example/\\x0aOpen address: https://forged.example");
    EXPECT_EQ(log.lines()[1], "Refused to open address: https://a.example/\\xff\\x1b[2J");
}

namespace {
class Opener : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("opener-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // Waits (at most 5 s) for the gate, then writes the argument it was given.
        std::ofstream(dir / "opener")
            << "#!/bin/sh\n"
               "for i in $(seq 500); do [ -e \"$OPENER_GATE\" ] && break; sleep 0.01; done\n"
               "printf '%s' \"$1\" > \"$OPENER_OUT\"\n";
        // The script must be executable to be started. The two variables set next reach it through
        // the environment a child process inherits, so they have to be in place before an opener
        // starts.
        std::filesystem::permissions(dir / "opener", std::filesystem::perms::owner_all);
        ::setenv("OPENER_GATE", (dir / "gate").c_str(), 1);
        ::setenv("OPENER_OUT", (dir / "out").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Bounded: an opener that never finishes fails the test instead of hanging it.
    bool waitForOpeners(Platform& platform) {
        // 1000 waits of 10 ms allow about 10 s, longer than the script's own 5 s limit, so even a
        // script whose gate never opens can end in time.
        for (int i = 0; i < 1000; ++i) {
            if (platform.reapOpeners() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::filesystem::path dir;
    CaptureLog log;
};
} // namespace

// The opener is still held at its gate when openAddress returns: the frame never waits on it. Shell
// characters reach it as one argument, run by nothing.
TEST_F(Opener, TheFrameDoesNotWaitAndTheAddressIsOneArgument) {
    Platform platform(log, false);
    platform.setOpener((dir / "opener").string());
    // A space would get the address refused, so ${IFS} stands in for it, which a shell would
    // expand to a separator. The command is tried after a semicolon, in $( ) and in backquotes; if
    // a shell ran any of them, the marker file would appear.
    const std::string address = "https://example.com/;touch${IFS}" + (dir / "marker").string() +
                                ";$(touch${IFS}" + (dir / "marker").string() + ")`touch${IFS}" +
                                (dir / "marker").string() + "`";
    ASSERT_TRUE(isOpenableAddress(address)) << "the address must reach the opener for this to prove anything";
    EXPECT_TRUE(platform.openAddress(address));
    EXPECT_EQ(platform.reapOpeners(), 1u) << "returned while the opener still runs";
    std::ofstream(dir / "gate") << "";
    ASSERT_TRUE(waitForOpeners(platform));
    std::ifstream out(dir / "out");
    // The script prints its first argument with no line break added, so the file must equal the
    // address exactly. A split or expanded address would differ.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(out), {}), address);
    EXPECT_FALSE(std::filesystem::exists(dir / "marker"));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Open address: " + address});
}

// There are two kinds of failure. A program that cannot be started makes the call itself return
// false. One that starts and then fails has already returned true, so its exit status is logged
// when it is reaped.
TEST_F(Opener, AnOpenerThatCannotStartOrFailsIsLoggedAsAFailure) {
    Platform platform(log, false);
    platform.setOpener((dir / "no-such-opener").string());
    EXPECT_FALSE(platform.openAddress("https://example.com"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("Cannot open address: https://example.com: starting"), std::string::npos)
        << log.lines()[0];

    log.clear();
    // The standard command "false" does nothing but exit with status 1.
    platform.setOpener("false");
    EXPECT_TRUE(platform.openAddress("https://example.com/2"));
    ASSERT_TRUE(waitForOpeners(platform));
    EXPECT_TRUE(log.contains("Cannot open address: https://example.com/2: false exited with status 1"))
        << log.lines().back();
}
