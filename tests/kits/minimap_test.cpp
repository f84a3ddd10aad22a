/*
 * Places markers around a player, steps the world by whole frames and checks the list the minimap
 * view fills. The fixture owns the world, the player and the view, and keeps one result vector
 * that drawn() refills, so a test calls drawn() first and then indexes draws. Following the target
 * and finishing a removal take a frame, while disabling a marker shows in the next listing without
 * one. The last test goes a step further and checks the rectangles the GUI system draws from the
 * same view.
 */
#include "engine/ui/gui_system.h"
#include "engine/ui/register.h"
#include "kits/minimap/minimap_marker.h"
#include "kits/minimap/minimap_view.h"
#include "kits/register.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;
using kits::MarkerDraw;
using kits::MinimapMarker;
using kits::MinimapView;

namespace {

class Minimap : public ::testing::Test {
protected:
    void SetUp() override {
        kits::registerKits(t.registry);
        t.make();
        player = world().createEntity("player");
        view = &world().createEntity("minimap").addComponent<MinimapView>();
        view->setTarget(player);
        // The view spans 40 world units, so its edge is 20 units from the centre; that 20 is the
        // divisor for the normalized positions expected below.
        view->size = 40.f;
    }
    World& world() { return *t.world; }
    // Tests hold several of these references at once and compare their addresses with the listed
    // markers, so they count on a later marker not moving an earlier one.
    MinimapMarker& marker(const char* name, const Vec3& at) {
        Entity e = world().createEntity(name);
        e.transform().setPosition(at);
        return e.addComponent<MinimapMarker>();
    }
    // Returns the shared vector by reference: the next call overwrites what this one gave.
    std::vector<MarkerDraw>& drawn() {
        view->markers(draws);
        return draws;
    }

    test::TestWorld t;
    Entity player;
    MinimapView* view = nullptr;
    std::vector<MarkerDraw> draws;
};

void expectNear(const Vec2& a, const Vec2& b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
}

} // namespace

TEST_F(Minimap, ViewFollowsTheTargetAndPlacesMarkersAroundIt) {
    struct Case {
        bool rotate;
        float yaw;
        Vec3 marker; // offset from the player
        Vec2 onMap;  // x right, y up
        bool inView;
    };
    // For the third row the player faces +x, so a marker 10 units along +x is straight ahead: (0,
    // 10) on the map, (0, 0.5) normalized. In the last row 25 units behind gives -1.25, which is
    // listed but not in view.
    const Case cases[] = {
        {false, 90.f, {0.f, 0.f, 10.f}, {0.f, 10.f}, true},   // north stays up
        {false, 0.f, {-5.f, 3.f, 0.f}, {-5.f, 0.f}, true},    // height does not count
        {true, 90.f, {10.f, 0.f, 0.f}, {0.f, 10.f}, true},    // facing +x: +x is up
        {true, 90.f, {0.f, 0.f, 10.f}, {-10.f, 0.f}, true},   // and +z to the left
        {true, 180.f, {0.f, 0.f, 25.f}, {0.f, -25.f}, false}, // behind, past the edge
    };
    // Away from the origin, so that map positions come out right only when taken relative to the
    // player.
    const Vec3 home{100.f, 0.f, -50.f};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rotate << " " << c.yaw << " " << c.marker.x << "," << c.marker.z);
        view->rotateWithTarget = c.rotate;
        player.transform().setPosition(home);
        player.transform().setEulerAngles({0.f, c.yaw, 0.f});
        MinimapMarker& m = marker("thing", home + c.marker);
        world().frame();
        EXPECT_EQ(view->viewCentre(), home);
        EXPECT_NEAR(view->viewYaw(), c.rotate ? c.yaw : 0.f, 1e-3f);
        EXPECT_NEAR(view->transform().position().y, view->height, 1e-4f) << "above the target";
        // Must stop the test on failure, since the lines below index the first entry.
        ASSERT_EQ(drawn().size(), 1u);
        expectNear(draws[0].position, c.onMap);
        expectNear(draws[0].normalized, c.onMap / 20.f);
        EXPECT_EQ(draws[0].inView, c.inView);
        EXPECT_EQ(draws[0].marker, &m);
        // Clears the marker before the next row, which again expects exactly one; the frame
        // completes the removal. The entity itself stays in the world.
        m.remove(true);
        world().frame();
    }
}

TEST_F(Minimap, MarkersListInCreationOrderWithTheirLooksAndSkipDisabledOnes) {
    MinimapMarker& a = marker("a", {1.f, 0.f, 0.f});
    MinimapMarker& b = marker("b", {2.f, 0.f, 0.f});
    MinimapMarker& c = marker("c", {3.f, 0.f, 0.f});
    b.color = Color::red();
    b.icon.name = "enemy";
    b.size = 3.f;
    world().frame();
    ASSERT_EQ(drawn().size(), 3u);
    EXPECT_EQ(draws[0].marker, &a);
    EXPECT_EQ(draws[1].marker, &b);
    EXPECT_EQ(draws[2].marker, &c);
    EXPECT_EQ(draws[1].color, Color::red());
    EXPECT_EQ(draws[1].icon->name, "enemy");
    EXPECT_EQ(draws[1].size, 3.f);
    // No frame runs before the next listing: the marker's own flag and its entity's inactive state
    // must each hide it at once.
    b.setEnabled(false);
    c.entity().setActive(false);
    ASSERT_EQ(drawn().size(), 1u);
    EXPECT_EQ(draws[0].marker, &a);
}

// The pool hands markers over by slot: a new marker in a slot freed by an older one comes first there
// and must still list after the markers made before it.
TEST_F(Minimap, AMarkerInAReusedSlotListsAfterOlderOnes) {
    MinimapMarker& gone = marker("gone", {1.f, 0.f, 0.f});
    MinimapMarker& old = marker("old", {2.f, 0.f, 0.f});
    // Taken while the marker still exists and used only as an address to compare, because the
    // reference is dead after the removal.
    const void* freed = &gone;
    world().remove(gone.entity());
    world().frame();
    MinimapMarker& young = marker("young", {3.f, 0.f, 0.f});
    ASSERT_EQ(static_cast<const void*>(&young), freed) << "the case needs the freed slot taken again";
    world().frame();
    ASSERT_EQ(drawn().size(), 2u);
    EXPECT_EQ(draws[0].marker, &old);
    EXPECT_EQ(draws[1].marker, &young);
}

TEST_F(Minimap, RemoveImmediatelyHidesAtOnceOtherwiseFadesFirst) {
    MinimapMarker& now = marker("now", {1.f, 0.f, 0.f});
    MinimapMarker& later = marker("later", {2.f, 0.f, 0.f});
    // Entity handles are kept because the marker references cannot be used once the components are
    // gone.
    const Entity nowEntity = now.entity();
    const Entity laterEntity = later.entity();
    world().frame();
    now.remove(true);
    later.remove(false);
    ASSERT_EQ(drawn().size(), 1u) << "hidden in the frame it was removed";
    EXPECT_EQ(draws[0].marker, &later);
    EXPECT_FLOAT_EQ(draws[0].alpha, 1.f);
    world().frame();
    EXPECT_EQ(nowEntity.getComponent<MinimapMarker>(), nullptr) << "removed at the end of the frame";
    world().advanceSeconds(later.fadeDuration * 0.5);
    ASSERT_EQ(drawn().size(), 1u);
    EXPECT_NEAR(draws[0].alpha, 0.5f, 0.05f);
    // Had this restarted the fade, only about half of it would be over after the next step and the
    // marker would still be listed.
    later.remove(false); // a second request does not restart the fade
    world().advanceSeconds(later.fadeDuration * 0.5 + 0.05);
    EXPECT_TRUE(drawn().empty());
    EXPECT_EQ(laterEntity.getComponent<MinimapMarker>(), nullptr);
    EXPECT_TRUE(laterEntity) << "only the marker goes, not its entity";
}

TEST_F(Minimap, DrawsItsFrameAndEachMarkerInsideIt) {
    registerUiComponents(t.registry); // the GUI system looks for canvases
    GuiSystem gui(world());
    marker("ahead", {0.f, 0.f, 10.f});
    marker("far", {500.f, 0.f, 0.f}); // outside the view: not drawn
    world().frame();
    const auto list = gui.drawList();
    ASSERT_EQ(list.size(), 2u) << "the frame and the one marker in view";
    const PixelRect frame = list[0].rect;
    const PixelRect dot = list[1].rect;
    EXPECT_EQ(frame.width, view->screenSize);
    EXPECT_GT(dot.x, frame.x);
    EXPECT_LT(dot.x + dot.width, frame.x + frame.width);
    // Pixel y grows downwards while map y grows upwards, so a marker ahead has the smaller pixel
    // y.
    EXPECT_LT(dot.y + dot.height * 0.5f, frame.y + frame.height * 0.5f) << "ahead is drawn above the centre";
}
