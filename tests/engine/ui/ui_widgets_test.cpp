/*
 * Exercises buttons, pointer handlers, images, text and their bindings on an 800x600 screen. A
 * shared fixture builds a world, a GUI system on top of it, a canvas and a target entity whose
 * Receiver records what bindings call. Input reaches widgets in two ways: directly through
 * GuiSystem::click, or by setting the pointer and running frames, which takes hit testing, press
 * and release into account. Other tests read the draw lists the GUI system produces.
 */
#include "engine/scene/scene_reader.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gui_system.h"
#include "engine/ui/gui_text.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer_handler.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_rect.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace engine;

namespace {

struct Receiver : Behaviour {
    int score = 0;
    std::string name;
    // Counts calls of both operations, which lets a test notice a repeated call that leaves the
    // same value behind.
    int calls = 0;
    void SetScore(int v) {
        score = v;
        ++calls;
    }
    void SetName(const std::string& v) {
        name = v;
        ++calls;
    }
    // Bindings name their operation by string, so an operation missing here cannot be reached from
    // onClick or from scene data.
    static void describe(Describe<Receiver>& d) {
        d.op("SetScore", &Receiver::SetScore).op("SetName", &Receiver::SetName);
    }
};

class Widgets : public ::testing::Test {
protected:
    void SetUp() override {
        registerUiComponents(t.registry);
        t.registry.add<Receiver>("Receiver");
        world = &t.make();
        world->services().screen = {800, 600};
        // Built on the world, so the world has to exist first; for the same reason TearDown drops
        // it while the world is still there.
        gui = std::make_unique<GuiSystem>(*world);
        canvas = world->createEntity("Canvas");
        canvas.addComponent<Canvas>();
        target = world->createEntity("Target");
        receiver = &target.addComponent<Receiver>();
    }
    void TearDown() override { gui.reset(); }

    // A button covering [x, x+w) x [y, y+h) of the 800x600 screen.
    Entity widget(const char* name, Entity parent, Vec2 low, Vec2 size) {
        Entity e = world->createEntity(name, parent);
        UiRect& r = e.addComponent<UiRect>();
        // With anchors and pivot at the parent's low corner, anchoredPosition is the distance
        // between the two low corners. For a nested widget, low is therefore relative to the
        // parent and not to the screen.
        r.anchorMin = r.anchorMax = r.pivot = {0.f, 0.f};
        r.anchoredPosition = low;
        r.sizeDelta = size;
        return e;
    }
    // Adds two bindings, so one complete click raises the receiver's calls by 2.
    Button& button(Entity e) {
        Button& b = e.addComponent<Button>();
        b.onClick.push_back({target, "Receiver", "SetScore", Arg(7)});
        b.onClick.push_back({target, "Receiver", "SetName", Arg("hero")});
        return b;
    }
    // Press and release need a frame each: the GUI sees the pointer's state once per frame, and a
    // press undone before the frame would go unnoticed.
    void tap(Vec2 at) {
        world->services().input.setPointer(at, true);
        world->frame();
        world->services().input.setPointer(at, false);
        world->frame();
    }

    test::TestWorld t;
    World* world = nullptr;
    std::unique_ptr<GuiSystem> gui;
    Entity canvas;
    Entity target;
    Receiver* receiver = nullptr;
};

TEST_F(Widgets, ClickRunsBindingsWithTheirArgumentsThenListeners) {
    Entity e = widget("Play", canvas, {0.f, 0.f}, {100.f, 50.f});
    Button& b = button(e);
    std::string order;
    // The listener reads the name set by the second binding, so the text comes out right only if
    // both bindings ran before it.
    b.addListener([&] { order = receiver->name + " listened"; });

    EXPECT_TRUE(gui->click(e));
    EXPECT_EQ(receiver->score, 7);
    EXPECT_EQ(receiver->name, "hero");
    EXPECT_EQ(order, "hero listened");
}

struct BlockedCase {
    const char* why;
    bool interactable;
    bool parentActive;
    bool componentEnabled;
};

// Widgets already derives from ::testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class BlockedClick : public Widgets, public ::testing::WithParamInterface<BlockedCase> {};

TEST_P(BlockedClick, DoesNothing) {
    const BlockedCase& c = GetParam();
    Entity panel = world->createEntity("Panel", canvas);
    Entity e = widget("Play", panel, {0.f, 0.f}, {100.f, 50.f});
    Button& b = button(e);
    int listened = 0;
    b.addListener([&] { ++listened; });
    b.interactable = c.interactable;
    b.setEnabled(c.componentEnabled);
    panel.setActive(c.parentActive);

    EXPECT_FALSE(gui->click(e)) << c.why;
    // The point lies inside the button, so the pointer route is tried as well as the direct click,
    // and neither may run a binding or a listener.
    tap({10.f, 10.f});
    EXPECT_EQ(receiver->calls, 0) << c.why;
    EXPECT_EQ(listened, 0) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockedClick,
                         ::testing::Values(BlockedCase{"not interactable", false, true, true},
                                           BlockedCase{"parent inactive", true, false, true},
                                           BlockedCase{"component disabled", true, true, false}));

TEST_F(Widgets, TapHitsTheTopmostWidgetAndReleaseElsewhereDoesNotClick) {
    Entity under = widget("Under", canvas, {0.f, 0.f}, {200.f, 200.f});
    button(under);
    Entity over = widget("Over", canvas, {50.f, 50.f}, {50.f, 50.f}); // later sibling: drawn on top
    Button& top = over.addComponent<Button>();
    top.onClick.push_back({target, "Receiver", "SetScore", Arg(99)});
    Entity icon = widget("Icon", over, {0.f, 0.f}, {50.f, 50.f});
    icon.addComponent<Image>(); // the button's own picture passes the tap to it

    // The icon is the topmost picture at this point, but the hit goes to the button entity above
    // it in the tree.
    EXPECT_EQ(gui->hitTest({60.f, 60.f}), over);
    EXPECT_EQ(gui->hitTest({10.f, 10.f}), under);
    EXPECT_EQ(gui->hitTest({500.f, 500.f}), Entity{});

    tap({60.f, 60.f});
    EXPECT_EQ(receiver->score, 99);

    // Cleared so that a wrong click shows: the button underneath would set the score to 7.
    receiver->score = 0;
    world->services().input.setPointer({10.f, 10.f}, true);
    world->frame();
    world->services().input.setPointer({500.f, 500.f}, false); // slid off before letting go
    world->frame();
    EXPECT_EQ(receiver->score, 0);
    // Letting go elsewhere must still end the press, or the button would stay drawn and treated as
    // held.
    EXPECT_FALSE(under.getComponent<Button>()->pressed());
}

TEST_F(Widgets, BlockingPanelStopsTapsReachingWidgetsUnderIt) {
    Entity fire = widget("Fire", canvas, {0.f, 0.f}, {100.f, 100.f});
    button(fire);
    Entity pause = widget("PausePanel", canvas, {0.f, 0.f}, {800.f, 600.f});
    pause.addComponent<Image>();
    // The panel has an image but nothing that takes a tap, so the result is an empty entity:
    // neither the panel nor the button below it.
    EXPECT_EQ(gui->hitTest({10.f, 10.f}), Entity{});
    pause.setActive(false);
    EXPECT_EQ(gui->hitTest({10.f, 10.f}), fire);
}

TEST_F(Widgets, HoldToFireReleasesWhenItsPanelIsHidden) {
    Entity hud = world->createEntity("Hud", canvas);
    Entity fire = widget("Fire", hud, {0.f, 0.f}, {100.f, 100.f});
    PointerHandler& h = fire.addComponent<PointerHandler>();
    h.onPointerDown.push_back({target, "Receiver", "SetScore", Arg(1)});
    h.onPointerUp.push_back({target, "Receiver", "SetScore", Arg(0)});

    world->services().input.setPointer({10.f, 10.f}, true);
    world->frames(3);
    EXPECT_TRUE(h.held());
    EXPECT_EQ(receiver->score, 1);
    EXPECT_EQ(receiver->calls, 1) << "held frames must not repeat the down bindings";

    hud.setActive(false);
    // Hiding the parent releases the handler at once, without a frame in between, so the up
    // binding has already set the score to 0.
    EXPECT_FALSE(h.held());
    EXPECT_EQ(receiver->score, 0);
    world->services().input.setPointer({10.f, 10.f}, false);
    world->frame();
    // One down and one up. The real release of the pointer comes after the forced one and must not
    // run the up binding again.
    EXPECT_EQ(receiver->calls, 2);
}

struct FillCase {
    float set;
    float expected;
};

class ImageFill : public Widgets, public ::testing::WithParamInterface<FillCase> {};

TEST_P(ImageFill, IsClampedAndCutsAHorizontalBar) {
    const FillCase& c = GetParam();
    Entity bar = widget("Health", canvas, {0.f, 0.f}, {200.f, 20.f});
    Image& image = bar.addComponent<Image>();
    image.fillMethod = FillMethod::Horizontal;
    image.setFillAmount(c.set);
    EXPECT_FLOAT_EQ(image.fillAmount, c.expected);
    // The setter clamps what it stores, but a direct write keeps the raw value, so fill() has to
    // clamp when reading.
    image.fillAmount = c.set; // written directly, as scene data does
    EXPECT_FLOAT_EQ(image.fill(), c.expected);
    const FilledQuad q = image.filledQuad(uiScreenRect(bar));
    // At 0.25 the quad is 50 pixels wide and its texture range ends at 0.25 too, so the picture is
    // cut off and not squeezed.
    EXPECT_FLOAT_EQ(q.rect.width, 200.f * c.expected);
    EXPECT_FLOAT_EQ(q.uv.z, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Amounts, ImageFill,
                         ::testing::Values(FillCase{0.25f, 0.25f}, FillCase{1.5f, 1.f},
                                           FillCase{-0.5f, 0.f}));

struct MissingCase {
    const char* component;
    const char* operation;
    bool targetSet;
    const char* logged;
};

class MissingBinding : public Widgets, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingBinding, LogsAClearLineAndTheRestStillRun) {
    const MissingCase& c = GetParam();
    Entity e = widget("Play", canvas, {0.f, 0.f}, {100.f, 50.f});
    Button& b = e.addComponent<Button>();
    // The broken binding goes first, so the score of 5 proves that its failure did not stop the
    // one after it.
    b.onClick.push_back({c.targetSet ? target : Entity{}, c.component, c.operation, Arg(3)});
    b.onClick.push_back({target, "Receiver", "SetScore", Arg(5)});
    gui->click(e);
    // An empty component name addresses the entity itself and is logged as "entity", as in
    // "Binding on /Canvas/Play (entity.Destroy): ...".
    const std::string expected = std::string("Binding on /Canvas/Play (") +
                                 (*c.component ? c.component : "entity") + "." + c.operation +
                                 "): " + c.logged;
    // The last log line is shown on failure; the check for an empty log keeps back() from being
    // called on nothing.
    EXPECT_TRUE(t.log.contains(expected)) << (t.log.lines().empty() ? "no log" : t.log.lines().back());
    EXPECT_EQ(receiver->score, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingBinding,
    ::testing::Values(MissingCase{"Receiver", "Explode", true, "Receiver has no operation Explode"},
                      MissingCase{"Receiver", "SetScore", false, "target entity is missing"},
                      MissingCase{"Button", "SetInteractable", true, "/Target has no Button component"},
                      MissingCase{"", "Destroy", true, "an entity has only the operation SetActive"}));

TEST_F(Widgets, BindingsReadFromSceneDataReachHiddenTargets) {
    // Options starts inactive, and the first binding has no component, so it acts on the entity.
    // Paths must resolve to hidden entities too, or a menu could not open its own panels.
    const auto scene = nlohmann::json::parse(R"({"entities": [
        {"name": "Menu", "components": [{"type": "Canvas"}], "children": [
            {"name": "Play", "components": [{"type": "UiRect"}, {"type": "Button", "fields": {"onClick": [
                {"target": "/Menu/Options", "operation": "SetActive", "argument": true},
                {"target": "/Score", "component": "Receiver", "operation": "SetScore", "argument": 4}]}}]},
            {"name": "Options", "active": false}]},
        {"name": "Score", "components": [{"type": "Receiver"}]}]})");
    std::vector<DataError> errors;
    const StagedTree tree = SceneReader(*world, nullptr).readScene(scene, "menu.json", errors);
    ASSERT_TRUE(errors.empty()) << errors.front().text();
    // Reading yields a staged tree; committing its roots comes before the lookups by path below.
    world->commitStaged(tree.roots);
    EXPECT_TRUE(gui->click(world->find("/Menu/Play")));
    EXPECT_EQ(world->find("/Score").getComponent<Receiver>()->score, 4);
    EXPECT_TRUE(world->find("/Menu/Options").activeInHierarchy());
}

TEST_F(Widgets, EntityBindingSetsActive) {
    Entity e = widget("Close", canvas, {0.f, 0.f}, {100.f, 50.f});
    e.addComponent<Button>().onClick.push_back({target, "", "SetActive", Arg(false)});
    gui->click(e);
    EXPECT_FALSE(target.activeSelf());
}

TEST_F(Widgets, ImmediateDrawListHoldsOnlyThisFramesCommandsWithTopLeftOrigin) {
    // Placed outside the canvas: the position is a fraction of the screen, so x 0.5 becomes 400.
    // The height 1 is 600 pixels up, the offset lowers it to 580, and counted from the top that is
    // 20.
    Entity label = world->createEntity("Score");
    label.transform().setPosition({0.5f, 1.f, 0.f}); // top centre of the screen
    GuiText& text = label.addComponent<GuiText>();
    text.text = "Score 10";
    text.pixelOffset = {0.f, -20.f};
    world->frames(3);
    // Three frames still leave one command, so the list is started afresh each frame and does not
    // grow.
    ASSERT_EQ(gui->drawList().size(), 1u);
    EXPECT_EQ(gui->drawList()[0].text, "Score 10");
    EXPECT_FLOAT_EQ(gui->drawList()[0].rect.x, 400.f);
    EXPECT_FLOAT_EQ(gui->drawList()[0].rect.y, 20.f);
    label.setActive(false);
    world->frame();
    EXPECT_TRUE(gui->drawList().empty());
}

TEST_F(Widgets, WidgetDrawListIsBackToFrontWithFlippedRectsAndButtonTint) {
    Entity panel = widget("Panel", canvas, {0.f, 0.f}, {800.f, 100.f});
    panel.addComponent<Image>().color = {0.f, 0.f, 1.f, 1.f};
    Entity play = widget("Play", panel, {10.f, 10.f}, {100.f, 50.f});
    play.addComponent<Image>();
    play.addComponent<Button>().interactable = false;
    const auto list = gui->buildWidgetDrawList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].color, (Color{0.f, 0.f, 1.f, 1.f}));
    // The widget's top edge is 10 + 50 = 60 pixels above the bottom, which makes 600 - 60 = 540
    // from the top.
    EXPECT_EQ(list[1].rect, (PixelRect{10.f, 540.f, 100.f, 50.f}));
    // The image keeps its default colour, so the disabled button's tint is what comes out.
    EXPECT_EQ(list[1].color, play.getComponent<Button>()->disabledColor);
}

} // namespace
