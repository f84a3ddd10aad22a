// The window build as a player starts it, under a real display (Xvfb in CI): frames are drawn, the
// screenshot is not blank, and a tap at a button's pixels reaches the UI and shows on screen.
#include "support/run_game.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const std::string kSource = GAME_SOURCE_DIR;

std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-window-" + name))
        .string();
}

bool haveDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

struct Image {
    int width = 0, height = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels{nullptr, &stbi_image_free};
    const stbi_uc* at(int x, int y) const {
        return pixels.get() + (static_cast<std::size_t>(y) * width + x) * 3;
    }
};

Image load(const std::string& file) {
    Image image;
    int channels = 0;
    image.pixels.reset(stbi_load(file.c_str(), &image.width, &image.height, &channels, 3));
    return image;
}

double luminanceDeviation(const Image& image) {
    double sum = 0.0, squares = 0.0;
    const double n = static_cast<double>(image.width) * image.height;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const stbi_uc* p = image.at(x, y);
            const double l = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
            sum += l;
            squares += l * l;
        }
    return std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
}

class WindowRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveDisplay()) GTEST_SKIP() << "no display: tools/test.sh runs these under xvfb-run";
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);      // a mixer without a sound card, quietly
        ::setenv("XDG_STATE_HOME", state.c_str(), 1); // the game's log, not the player's own
    }
    void TearDown() override {
        std::filesystem::remove(shot);
        std::filesystem::remove(prefs);
        std::filesystem::remove_all(state);
    }
    test::GameRun run(std::vector<std::string> args) {
        args.insert(args.end(), {"--windowed", "--size", "640x360", "--screenshot", shot, "--content",
                                 kSource + "/content", "--prefs", prefs});
        return test::runGame(args);
    }

    std::string shot = tempPath("shot.png");
    std::string prefs = tempPath("prefs.sqlite");
    std::string state = tempPath("state");
};

} // namespace

TEST_F(WindowRun, TheGameLoopDrawsTheShowcaseScene) {
    const test::GameRun r = run({"--scene", "showcase", "--frames", "5"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Image image = load(shot);
    ASSERT_TRUE(image.pixels) << "no screenshot at " << shot;
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 360);
    // A city under a sky with a UI over it varies a lot; a cleared or single-colour frame does not.
    EXPECT_GT(luminanceDeviation(image), 20.0);
}

// The tap goes in as pointer pixels, so it only lands on the button if the UI was laid out for the
// window's own size; its effect (a full health bar) must then be on screen.
TEST_F(WindowRun, ATapOnTheButtonReachesTheUiAndShows) {
    const test::GameRun r = run({"--scenario", kSource + "/tests/engine/window/data/tap_heal_button.json"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const Image image = load(shot);
    ASSERT_TRUE(image.pixels) << "no screenshot at " << shot;
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 360);
    const stbi_uc* bar = image.at(170, 25); // right end of the health bar: green only when full
    EXPECT_GT(bar[1], 150);
    EXPECT_GT(bar[1], bar[0] + 80);
    const stbi_uc* button = image.at(515, 335); // the HEAL button's face, blue
    EXPECT_GT(button[2], 180);
    EXPECT_GT(button[2], button[0] + 100);
}
