#include "engine/input/input.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// One frame of input: what the backend sets, then the world's start of frame.
void frame(Input& in, bool back, bool pointer = false) {
    in.setKey(Key::Back, back);
    in.setPointer({10.f, 10.f}, pointer);
    in.beginFrame();
}

} // namespace

// A consumed press reads as up, with no edge, until the key is let go; the next press acts again.
TEST(InputConsume, APressActsOnceUntilItIsLetGo) {
    Input in;
    frame(in, true);
    ASSERT_TRUE(in.keyDown(Key::Back));
    in.consume(Key::Back);
    EXPECT_FALSE(in.key(Key::Back)) << "at once, for whoever reads after the consumer";
    EXPECT_FALSE(in.keyDown(Key::Back));
    EXPECT_FALSE(in.keyUp(Key::Back));
    for (int i = 0; i < 3; ++i) {
        frame(in, true);
        EXPECT_FALSE(in.key(Key::Back)) << "still held, frame " << i;
        EXPECT_FALSE(in.keyDown(Key::Back));
    }
    frame(in, false);
    EXPECT_FALSE(in.keyUp(Key::Back)) << "a consumed press never lets go";
    frame(in, true);
    EXPECT_TRUE(in.keyDown(Key::Back));
}

// Under a capture nothing reads as held; what is held when it ends stays the overlay's until let go.
TEST(InputCapture, TheGameSeesNothingUnderAnOverlayNorTheFingerThatClosedIt) {
    struct Case {
        const char* what;
        bool releaseBeforeEnd;
    };
    for (const Case c : {Case{"finger lifted before the overlay closes", true},
                         Case{"finger still down as the overlay closes", false}}) {
        Input in;
        frame(in, false);
        in.setCaptured(true);
        frame(in, true, true);
        EXPECT_FALSE(in.pointerDown()) << c.what;
        EXPECT_FALSE(in.pointerHeld()) << c.what;
        EXPECT_FALSE(in.key(Key::Back)) << c.what;
        EXPECT_TRUE(in.rawPointerDown()) << c.what << ": the overlay still sees its tap";
        if (c.releaseBeforeEnd) frame(in, false, false);
        in.setCaptured(false);
        frame(in, !c.releaseBeforeEnd, !c.releaseBeforeEnd);
        EXPECT_FALSE(in.pointerDown()) << c.what;
        EXPECT_FALSE(in.pointerHeld()) << c.what;
        EXPECT_FALSE(in.key(Key::Back)) << c.what;
        frame(in, false, false);
        EXPECT_FALSE(in.pointerUp()) << c.what << ": no release reaches the game either";
        frame(in, true, true);
        EXPECT_TRUE(in.pointerDown()) << c.what << ": a new tap is the game's";
        EXPECT_TRUE(in.keyDown(Key::Back)) << c.what;
    }
}

// Touches held over a consume are dropped until they end; a new finger is seen.
TEST(InputConsume, HeldTouchesAreDroppedUntilTheyEnd) {
    Input in;
    in.setTouches({{1, {5.f, 5.f}, TouchPhase::Began}});
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    in.consumeHeld();
    EXPECT_EQ(in.touchCount(), 0);
    in.beginFrame(); // still down (stationary)
    EXPECT_EQ(in.touchCount(), 0);
    in.setTouches({{1, {5.f, 5.f}, TouchPhase::Ended}, {2, {9.f, 9.f}, TouchPhase::Began}});
    in.beginFrame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touches()[0].id, 2);
}
