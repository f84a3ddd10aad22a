/*
 * Checks how a canvas turns reference pixels into screen pixels and how nested UI rectangles are
 * resolved against their parents. Each layout test builds a small entity tree under a canvas, sets
 * the screen size in the world's services and asks uiScreenRect for the result. Rectangles are
 * measured from the bottom-left corner with y upwards.
 */
#include "engine/ui/canvas.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_rect.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct ScaleCase {
    int width, height;
    float match;
    PixelRect centred;   // 100x50 at the centre, 10 reference pixels right
    PixelRect bottomBar; // stretched along the bottom, 40 reference pixels high
};

class CanvasLayout : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(CanvasLayout, ReferencePixelsScaleWithTheScreen) {
    const ScaleCase& c = GetParam();
    test::TestWorld t;
    registerUiComponents(t.registry);
    World& world = t.make();
    world.services().screen = {c.width, c.height};

    Entity root = world.createEntity("Canvas");
    Canvas& canvas = root.addComponent<Canvas>();
    canvas.referenceResolution = {800.f, 600.f};
    canvas.matchWidthOrHeight = c.match;

    // Anchors and pivot stay at their defaults, which centre the rectangle. On 1600x960 matched by
    // width the scale is 2, so x is 800 + 20 - 100 = 720 and y is 480 - 50 = 430.
    Entity centred = world.createEntity("centred", root);
    UiRect& a = centred.addComponent<UiRect>();
    a.sizeDelta = {100.f, 50.f};
    a.anchoredPosition = {10.f, 0.f};

    Entity bar = world.createEntity("bar", root);
    UiRect& b = bar.addComponent<UiRect>();
    // The anchors span the parent's width, so a sizeDelta.x of 0 means exactly that width.
    // Vertically they coincide, so sizeDelta.y is the height itself, growing upwards from the
    // pivot at the bottom.
    b.anchorMin = {0.f, 0.f};
    b.anchorMax = {1.f, 0.f};
    b.pivot = {0.5f, 0.f};
    b.sizeDelta = {0.f, 40.f};

    const PixelRect gotCentred = uiScreenRect(centred);
    EXPECT_FLOAT_EQ(gotCentred.x, c.centred.x);
    EXPECT_FLOAT_EQ(gotCentred.y, c.centred.y);
    EXPECT_FLOAT_EQ(gotCentred.width, c.centred.width);
    EXPECT_FLOAT_EQ(gotCentred.height, c.centred.height);
    EXPECT_EQ(uiScreenRect(bar), c.bottomBar);
}

// 1600x960 against 800x600: 2x by width, 1.6x by height.
INSTANTIATE_TEST_SUITE_P(
    Screens, CanvasLayout,
    ::testing::Values(ScaleCase{800, 600, 0.f, {360.f, 275.f, 100.f, 50.f}, {0.f, 0.f, 800.f, 40.f}},
                      ScaleCase{1600, 960, 0.f, {720.f, 430.f, 200.f, 100.f}, {0.f, 0.f, 1600.f, 80.f}},
                      ScaleCase{1600, 960, 1.f, {736.f, 440.f, 160.f, 80.f}, {0.f, 0.f, 1600.f, 64.f}}));

// The ratios are 2 and 0.5, whose base-2 logarithms are 1 and -1; halfway between them is 0, and 2
// to the 0 is 1. A plain average would give 1.25.
TEST(CanvasScale, HalfwayMatchBlendsLogarithmically) {
    Canvas canvas;
    canvas.referenceResolution = {800.f, 600.f};
    canvas.matchWidthOrHeight = 0.5f;
    // Twice as wide, half as high: the two pulls cancel out.
    EXPECT_NEAR(canvas.scaleFor({1600, 300}), 1.f, 1e-5f);
    // In this mode the screen size and the match value have no effect; scaleFactor is returned as
    // it is.
    canvas.scaleMode = CanvasScaleMode::ConstantPixelSize;
    canvas.scaleFactor = 3.f;
    EXPECT_FLOAT_EQ(canvas.scaleFor({1600, 300}), 3.f);
}

TEST(UiRectLayout, ChildIsLaidOutInsideItsParentsRect) {
    test::TestWorld t;
    registerUiComponents(t.registry);
    World& world = t.make();
    // Both axes are twice the reference, so the scale is 2 whatever the match value.
    world.services().screen = {1600, 1200};
    Entity root = world.createEntity("Canvas");
    root.addComponent<Canvas>().referenceResolution = {800.f, 600.f};
    Entity panel = world.createEntity("panel", root);
    UiRect& p = panel.addComponent<UiRect>();
    p.anchorMin = p.anchorMax = p.pivot = {1.f, 1.f}; // top-right corner
    p.sizeDelta = {200.f, 100.f};
    Entity plain = world.createEntity("plain", panel); // no UiRect: passes the panel's rect on
    Entity icon = world.createEntity("icon", plain);
    UiRect& i = icon.addComponent<UiRect>();
    i.anchorMin = i.anchorMax = i.pivot = {0.f, 0.f};
    i.sizeDelta = {20.f, 20.f};
    i.anchoredPosition = {5.f, 5.f};

    EXPECT_EQ(uiScreenRect(panel), (PixelRect{1200.f, 1000.f, 400.f, 200.f}));
    // The panel's low corner (1200, 1000) plus the offset of 5 reference pixels, doubled, gives
    // (1210, 1010). Losing the panel's rectangle at the plain entity would place the icon
    // elsewhere.
    EXPECT_EQ(uiScreenRect(icon), (PixelRect{1210.f, 1010.f, 40.f, 40.f}));
}

} // namespace
