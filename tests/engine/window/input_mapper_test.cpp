/*
 * Feeds hand-made SDL events to an InputMapper and checks what comes out in the engine's Input and
 * on a real UI button. The mapper holds what handle() receives until the fixture's frame() applies
 * it to the world's Input and then runs one world frame, so a test must call frame() before it can
 * see an effect. Phases such as down, up, Began and Ended last a single frame, which is why the
 * number of frame() calls matters. The acceleration conversion is checked on its own, without the
 * fixture.
 */
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gui_system.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_rect.h"
#include "engine/window/input_mapper.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <memory>

using namespace engine;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Position is in window pixels with y counted from the top row, as SDL reports it.
SDL_Event mouseButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Finger positions are fractions of the window, not pixels: 0.92 across 1280 is about 1178, and
// 0.05 down 720 is row 36.
SDL_Event fingerEvent(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Only the scancode is filled in, so the mapper has to recognise keys by scancode, not by keycode.
SDL_Event keyEvent(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    return e;
}

// A world with one button in the top-right corner of a 1280x720 screen, counting its clicks.
class Mapping : public ::testing::Test {
protected:
    void SetUp() override {
        registerUiComponents(t.registry);
        world = &t.make();
        world->services().screen = {kWidth, kHeight};
        gui = std::make_unique<GuiSystem>(*world);
        Entity canvas = world->createEntity("Canvas");
        // Constant pixel size keeps the button's 200 by 100 in screen pixels, which the tap
        // positions in the tests rely on.
        canvas.addComponent<Canvas>().scaleMode = CanvasScaleMode::ConstantPixelSize;
        Entity button = world->createEntity("Button", canvas);
        UiRect& r = button.addComponent<UiRect>();
        // Anchors and pivot all sit at the top-right corner, so with no offset the button covers x
        // 1080 to 1280 and y 620 to 720 counted from the bottom, which is SDL's top 100 rows.
        r.anchorMin = r.anchorMax = r.pivot = {1.f, 1.f};
        r.anchoredPosition = {0.f, 0.f};
        r.sizeDelta = {200.f, 100.f};
        button.addComponent<Button>().addListener([this] { ++clicks; });
        // The mapper needs the same size as the world's screen: it scales finger fractions by the
        // width and height and turns y over using the height.
        mapper.setScreen(kWidth, kHeight);
    }
    // The GUI system was built on the world, so it goes before the fixture's members are
    // destroyed.
    void TearDown() override { gui.reset(); }

    // Input is applied before the world runs, so the GUI sees this frame's events. The step of a
    // sixtieth of a second makes 60 calls one second of key tilt.
    void frame() {
        mapper.apply(input(), 1.f / 60.f);
        world->frame();
    }
    Input& input() { return world->services().input; }

    test::TestWorld t;
    World* world = nullptr;
    std::unique_ptr<GuiSystem> gui;
    InputMapper mapper;
    int clicks = 0;
};

} // namespace

// SDL counts rows from the top; the engine from the bottom. The button sits in the top-right corner,
// so a tap near SDL's top row must hit it and one near its bottom row must not.
TEST_F(Mapping, MouseAndFingerTapsClickTheWidgetUnderThem) {
    struct Case {
        const char* what;
        SDL_Event down, up;
        int clicks;
    };
    // Row 40 from the top is about 680 from the bottom, inside the button; row 680 is about 40
    // from the bottom, far below it. A mapper that forgot to turn y over would swap the two
    // results.
    const Case cases[] = {
        {"mouse on the button", mouseButton(true, 1180, 40), mouseButton(false, 1180, 40), 1},
        {"mouse mirrored to the bottom", mouseButton(true, 1180, 680), mouseButton(false, 1180, 680), 0},
        {"finger on the button", fingerEvent(SDL_FINGERDOWN, 5, 0.92f, 0.05f),
         fingerEvent(SDL_FINGERUP, 5, 0.92f, 0.05f), 1},
        {"finger mirrored to the bottom", fingerEvent(SDL_FINGERDOWN, 5, 0.92f, 0.95f),
         fingerEvent(SDL_FINGERUP, 5, 0.92f, 0.95f), 0},
        {"right button", mouseButton(true, 1180, 40, SDL_BUTTON_RIGHT),
         mouseButton(false, 1180, 40, SDL_BUTTON_RIGHT), 0},
    };
    for (const Case& c : cases) {
        // The cases share one world and one button, so the count starts afresh for each.
        clicks = 0;
        mapper.handle(c.down);
        frame();
        mapper.handle(c.up);
        frame();
        frame();
        EXPECT_EQ(clicks, c.clicks) << c.what;
    }
}

// A phone may deliver a finger's down and up between two frames; the press must still be seen.
TEST_F(Mapping, APressAndReleaseInsideOneFrameStillClicksAndFires) {
    mapper.handle(fingerEvent(SDL_FINGERDOWN, 9, 0.92f, 0.05f));
    mapper.handle(fingerEvent(SDL_FINGERUP, 9, 0.92f, 0.05f));
    mapper.handle(keyEvent(SDL_SCANCODE_SPACE, true));
    mapper.handle(keyEvent(SDL_SCANCODE_SPACE, false));
    // The first frame shows the press alone; the release waits for the second, and the finger is
    // gone by the third.
    frame();
    ASSERT_EQ(input().touchCount(), 1);
    EXPECT_EQ(input().touches()[0].phase, TouchPhase::Began);
    EXPECT_TRUE(input().buttonDown("Fire1"));
    EXPECT_TRUE(input().keyDown(Key::Space));
    frame();
    ASSERT_EQ(input().touchCount(), 1);
    EXPECT_EQ(input().touches()[0].phase, TouchPhase::Ended);
    EXPECT_TRUE(input().buttonUp("Fire1"));
    EXPECT_FALSE(input().key(Key::Space));
    frame();
    EXPECT_EQ(input().touchCount(), 0);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Mapping, FingersGetSmallIdsAndTheFirstOneIsThePointer) {
    mapper.handle(fingerEvent(SDL_FINGERDOWN, 1001, 0.25f, 0.5f));
    mapper.handle(fingerEvent(SDL_FINGERDOWN, 1002, 0.75f, 0.5f));
    frame();
    ASSERT_EQ(input().touchCount(), 2);
    // SDL's ids 1001 and 1002 become 0 and 1 in order of arrival.
    EXPECT_EQ(input().touches()[0].id, 0);
    EXPECT_EQ(input().touches()[1].id, 1);
    // A quarter of 1280 is 320 and half of 720 is 360: the first finger's place, even though the
    // second landed later.
    EXPECT_EQ(input().pointerPosition(), Vec2(320.f, 360.f));
    mapper.handle(fingerEvent(SDL_FINGERMOTION, 1002, 0.8f, 0.25f));
    frame();
    // A finger that sends no event stays in the list as Stationary.
    EXPECT_EQ(input().touches()[0].phase, TouchPhase::Stationary);
    EXPECT_EQ(input().touches()[1].phase, TouchPhase::Moved);
    // 0.8 of 1280 is 1024, and a quarter down from the top leaves three quarters of 720, or 540,
    // from the bottom.
    EXPECT_EQ(input().touches()[1].position, Vec2(1024.f, 540.f));
    // Focus lost: every finger is cancelled and nothing stays held.
    mapper.releaseAll();
    frame();
    for (const Touch& touch : input().touches())
        EXPECT_EQ(touch.phase, TouchPhase::Canceled);
    EXPECT_FALSE(input().pointerHeld());
    frame();
    EXPECT_EQ(input().touchCount(), 0);
}

TEST_F(Mapping, EscapeAndTheAndroidBackKeyPressBothKeys) {
    for (const SDL_Scancode code : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_AC_BACK}) {
        mapper.handle(keyEvent(code, true));
        frame();
        EXPECT_TRUE(input().keyDown(Key::Back)) << code;
        EXPECT_TRUE(input().keyDown(Key::Escape)) << code;
        // Released before the next code is tried, since keyDown reports a fresh press and both
        // codes drive the same two keys.
        mapper.handle(keyEvent(code, false));
        frame();
        EXPECT_FALSE(input().key(Key::Back)) << code;
    }
}

TEST_F(Mapping, KeysAndTheControllerDriveTheNamedAxes) {
    struct Case {
        std::vector<SDL_Scancode> keys;
        Sint16 stickX, stickY; // SDL: y grows downwards
        float horizontal, vertical;
    };
    // Opposite keys cancel out, and pushing the stick up, negative in SDL, gives a positive
    // vertical. A reading of 3000 is about 0.09 of full travel.
    const Case cases[] = {
        {{SDL_SCANCODE_D}, 0, 0, 1.f, 0.f},
        {{SDL_SCANCODE_A, SDL_SCANCODE_D}, 0, 0, 0.f, 0.f},
        {{SDL_SCANCODE_W, SDL_SCANCODE_LEFT}, 0, 0, -1.f, 1.f},
        {{}, 32767, -32767, 1.f, 1.f},
        {{}, 3000, 3000, 0.f, 0.f},                 // inside the dead zone
        {{SDL_SCANCODE_RIGHT}, 32767, 0, 1.f, 0.f}, // clamped, not 2
    };
    for (const Case& c : cases) {
        for (const SDL_Scancode k : c.keys)
            mapper.handle(keyEvent(k, true));
        // Both stick axes are sent in each case, zeros included, so no case inherits the previous
        // stick position.
        SDL_Event axis{};
        axis.type = SDL_CONTROLLERAXISMOTION;
        axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
        axis.caxis.value = c.stickX;
        mapper.handle(axis);
        axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
        axis.caxis.value = c.stickY;
        mapper.handle(axis);
        frame();
        EXPECT_FLOAT_EQ(input().axis("Horizontal"), c.horizontal) << c.stickX;
        EXPECT_FLOAT_EQ(input().axis("Vertical"), c.vertical) << c.stickY;
        mapper.releaseAll();
        frame();
    }
}

TEST(LandscapeAcceleration, FollowsTheLandscapeScreen) {
    const float g = SDL_STANDARD_GRAVITY;
    struct Case {
        const char* pose;
        float sdl[3];
        bool flipped;
        Vec3 expected;
    };
    // Results are in units of g and point the way gravity pulls, while SDL's resting reading
    // points up. Unflipped, x comes from SDL's y, and y and z from SDL's x and z negated; flipping
    // the screen reverses the signs of x and y but not z.
    const Case cases[] = {
        {"upright, right side up", {g, 0.f, 0.f}, false, {0.f, -1.f, 0.f}},
        {"flat, face up", {0.f, 0.f, g}, false, {0.f, 0.f, -1.f}},
        {"screen's right edge down", {0.f, g, 0.f}, false, {1.f, 0.f, 0.f}},
        {"upright, left side up", {-g, 0.f, 0.f}, true, {0.f, -1.f, 0.f}},
        {"flipped, screen's right edge down", {0.f, -g, 0.f}, true, {1.f, 0.f, 0.f}},
    };
    for (const Case& c : cases) {
        const Vec3 a = landscapeAcceleration(c.sdl, c.flipped);
        EXPECT_NEAR(a.x, c.expected.x, 1e-5f) << c.pose;
        EXPECT_NEAR(a.y, c.expected.y, 1e-5f) << c.pose;
        EXPECT_NEAR(a.z, c.expected.z, 1e-5f) << c.pose;
    }
}

TEST_F(Mapping, WithoutASensorIJKLTiltAndSettingsCalibrate) {
    frame();
    // The resting pose without a sensor is already leaned, so it is read here and not assumed.
    const Vec3 rest = input().acceleration();
    EXPECT_NEAR(rest.x, 0.f, 1e-5f);
    EXPECT_LT(rest.y, 0.f);
    mapper.handle(keyEvent(SDL_SCANCODE_L, true));
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_GT(input().acceleration().x, 0.4f) << "L rolls the right edge down";
    mapper.handle(keyEvent(SDL_SCANCODE_L, false));
    // A second without the key lets the tilt settle back to rest, which the calibration check
    // below needs.
    for (int i = 0; i < 60; ++i)
        frame();

    // The rest pose taken off, then doubled.
    mapper.setTilt({{rest.x, rest.y}, 2.f});
    frame();
    EXPECT_NEAR(input().acceleration().x, 0.f, 1e-5f);
    EXPECT_NEAR(input().acceleration().y, 0.f, 1e-5f);
    mapper.handle(keyEvent(SDL_SCANCODE_J, true));
    for (int i = 0; i < 60; ++i)
        frame();
    // One second of L passed 0.4 unscaled, so one second of J at double strength must pass 0.8 the
    // other way.
    EXPECT_LT(input().acceleration().x, -0.8f);

    SDL_Event sensor{};
    sensor.type = SDL_SENSORUPDATE;
    sensor.sensor.which = 4;
    sensor.sensor.data[2] = SDL_STANDARD_GRAVITY;
    // Readings are matched by sensor id, so this has to equal the event's which field. The
    // calibration is still set, yet z comes out as plain -1, not doubled.
    mapper.setAccelerometer(4);
    mapper.handle(sensor);
    frame();
    EXPECT_NEAR(input().acceleration().z, -1.f, 1e-5f) << "a sensor reading replaces the keys";
}
