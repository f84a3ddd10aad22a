#include "engine/log/log.h"
#include "engine/platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>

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
    for (const Case& c : cases) {
        CaptureLog log;
        Platform platform(log, true);
        EXPECT_EQ(platform.openAddress(c.address), c.opened) << c.address;
        EXPECT_EQ(platform.openedAddresses().size(), c.opened ? 1u : 0u) << c.address;
    }
}

TEST(OpenAddress, ShellCharactersRunNothing) {
    // Even when a real opener is started, the address is one argument of exec: no shell reads it.
    const std::filesystem::path marker = std::filesystem::temp_directory_path() / "open-address-marker";
    std::filesystem::remove(marker);
    CaptureLog log;
    Platform platform(log, false);
    const std::string address = "https://example.com/;touch${IFS}" + marker.string() + ";$(touch${IFS}" +
                                marker.string() + ")`touch${IFS}" + marker.string() + "`";
    ASSERT_TRUE(isOpenableAddress(address)) << "the address must reach the opener for this to prove anything";
    platform.openAddress(address);
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_FALSE(log.lines().empty());
}
