/*
 * Checks how touches, a pointer drag and keys become the "Horizontal" and "Vertical" input axes,
 * and how a finger or a key holds a named input button. Tests set raw input, run a frame so that
 * the component turns it into an axis value, and then read the result. A drag takes precedence
 * over keys, and a stick with neither leaves the axes to others. The button test builds its own
 * world and needs two frames for each step.
 */
#include "engine/ui/pointer_handler.h"
#include "engine/ui/register.h"
#include "kits/register.h"
#include "kits/touch/touch_axes.h"
#include "kits/touch/touch_button.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;
using kits::TouchAxes;

namespace {

// Screen 1600 x 900: the stick's full deflection is 0.12 * 900 = 108 pixels.
class TouchStick : public ::testing::Test {
protected:
    void SetUp() override {
        kits::registerKits(t.registry);
        t.make();
        axes = &world().createEntity("controls").addComponent<TouchAxes>();
    }
    World& world() { return *t.world; }
    Input& input() { return world().services().input; }
    // Reads the axes from the input service, where other code finds them, and not from the
    // component.
    Vec2 read() const {
        return {t.world->services().input.axis("Horizontal"), t.world->services().input.axis("Vertical")};
    }
    // Hands over a list with this one finger and runs one frame, so each call is one phase of one
    // touch.
    void touch(int id, Vec2 at, TouchPhase phase) {
        input().setTouches({engine::Touch{id, at, phase}});
        world().frame();
    }

    test::TestWorld t;
    TouchAxes* axes = nullptr;
};

void expectNear(const Vec2& a, const Vec2& b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
}

} // namespace

TEST_F(TouchStick, KeysStandInForTheStick) {
    struct Case {
        std::vector<Key> keys;
        Vec2 value;
    };
    // Opposite keys cancel to 0, and a diagonal is not scaled to unit length: D with Up gives (1,
    // 1). The empty row expects the axes back at rest after keys were held.
    const Case cases[] = {
        {{Key::A}, {-1.f, 0.f}},    {{Key::Right}, {1.f, 0.f}},     {{Key::W}, {0.f, 1.f}},
        {{Key::Down}, {0.f, -1.f}}, {{Key::A, Key::D}, {0.f, 0.f}}, {{Key::D, Key::Up}, {1.f, 1.f}},
        {{}, {0.f, 0.f}},
    };
    for (const Case& c : cases) {
        // Keys of the previous row would otherwise stay down and add to this one.
        input().releaseAll();
        for (const Key k : c.keys)
            input().setKey(k, true);
        world().frame();
        expectNear(read(), c.value);
        expectNear({axes->axis("Horizontal"), axes->axis("Vertical")}, c.value);
    }
}

TEST_F(TouchStick, ADragFromTheLeftHalfIsTheStick) {
    // The screen's middle is at x = 800. A finger that begins right of it stays ignored when it
    // moves, even by 200 pixels.
    touch(3, {1200.f, 300.f}, TouchPhase::Began); // right half: not the stick
    EXPECT_FALSE(axes->dragging());
    touch(3, {1400.f, 300.f}, TouchPhase::Moved);
    expectNear(read(), {0.f, 0.f});

    // Where the finger lands becomes the stick's centre, and later positions are measured from it:
    // 54 pixels to the right is 54 / 108 = 0.5.
    touch(5, {300.f, 300.f}, TouchPhase::Began);
    EXPECT_TRUE(axes->dragging());
    touch(5, {354.f, 300.f}, TouchPhase::Moved);
    expectNear(read(), {0.5f, 0.f});
    touch(5, {300.f, 500.f}, TouchPhase::Moved); // past full deflection: clamped
    expectNear(read(), {0.f, 1.f});
    touch(5, {305.f, 300.f}, TouchPhase::Moved); // inside the dead zone
    expectNear(read(), {0.f, 0.f});
    // Outside the dead zone the value is the plain ratio, -100 / 108, with nothing taken off for
    // the zone.
    touch(5, {200.f, 300.f}, TouchPhase::Moved);
    input().setKey(Key::D, true); // the drag wins over the keys
    touch(5, {200.f, 300.f}, TouchPhase::Stationary);
    expectNear(read(), {-100.f / 108.f, 0.f});
    touch(5, {200.f, 300.f}, TouchPhase::Ended);
    EXPECT_FALSE(axes->dragging());
    expectNear(read(), {1.f, 0.f}); // released: the keys again
}

TEST_F(TouchStick, PointerDragWithoutTouchesIsTheStick) {
    input().setPointer({100.f, 100.f}, true);
    world().frame();
    // 54 pixels down from the press at y = 100 gives -54 / 108 = -0.5, the same scale as for a
    // finger.
    input().setPointer({100.f, 46.f}, true);
    world().frame();
    expectNear(read(), {0.f, -0.5f});
    input().setPointer({100.f, 46.f}, false);
    world().frame();
    expectNear(read(), {0.f, 0.f});
}

TEST_F(TouchStick, AnIdleStickLeavesAxesSetElsewhereAlone) {
    input().setAxis("Vertical", 0.7f); // the automation runner drives the axis itself
    world().frames(3);
    EXPECT_FLOAT_EQ(read().y, 0.7f);
    input().setKey(Key::W, true);
    world().frame();
    EXPECT_FLOAT_EQ(read().y, 1.f);
    // Letting go writes one zero over the stick's own 1; the 0.7 set before the key press does not
    // come back.
    input().setKey(Key::W, false);
    world().frame();
    EXPECT_FLOAT_EQ(read().y, 0.f) << "its own value is taken back";
    // Once disabled, the component must not touch the axis, so the 0.3 survives the frame.
    axes->setEnabled(false);
    input().setAxis("Vertical", 0.3f);
    world().frame();
    EXPECT_FLOAT_EQ(read().y, 0.3f);
}

TEST(TouchButtons, HoldTheirInputButtonFromTheFingerOrTheKey) {
    ClassRegistry registry;
    engine::registerUiComponents(registry);
    registry.add<kits::TouchButton>("TouchButton");
    World world(registry);
    Entity e = world.createEntity("punch");
    auto& handler = e.addComponent<PointerHandler>();
    auto& button = e.addComponent<kits::TouchButton>();
    button.buttonName = "Punch";
    button.key = "J";
    Input& input = world.services().input;
    struct Step {
        bool finger;
        bool key;
        bool held; // what the controller sees in the next frame
    };
    // The fourth and fifth steps add the finger while the key is already down: the button stays
    // held. The last step lets go of both together.
    const Step steps[] = {{false, false, false}, {true, false, true}, {false, false, false},
                          {false, true, true},   {true, true, true},  {false, false, false}};
    for (const Step& s : steps) {
        // The handler is told only about changes, so a finger that stays down does not press
        // twice.
        if (s.finger != handler.held()) {
            if (s.finger)
                handler.pointerDown();
            else
                handler.pointerUp();
        }
        input.setKey(Key::J, s.key);
        world.frame(); // the button notices
        world.frame(); // the input shows it
        EXPECT_EQ(input.button("Punch"), s.held) << "finger " << s.finger << " key " << s.key;
    }
}
