// The window renderer's instanced model pass, under a real display: characters sharing a model cost one
// draw between them yet each stands posed at its own place with its own colour and flash, see-through
// ones and other models draw apart, and those outside the view are left out. Flat faces lit once each
// look as when every pixel lights itself.
#include "engine/animation/animator.h"
#include "engine/animation/register.h"
#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/reflect/registry.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/register.h"
#include "engine/render/render_view.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/scene/content.h"
#include "engine/scene/scene_manager.h"
#include "engine/window/renderer.h"
#include "engine/window/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace engine;

namespace {

constexpr int kWidth = 640, kHeight = 360;

class ModelPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no display: tools/test.sh runs these under xvfb-run";
        std::string error;
        WindowOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.vsync = false;
        window = Window::open(options, error);
        ASSERT_TRUE(window) << error;
        std::vector<DataError> errors;
        content = Content::load(GAME_SOURCE_DIR "/content", errors);
        registerRenderComponents(registry);
        registerAnimationComponents(registry);
        renderer = Renderer::create(&content, error);
        ASSERT_TRUE(renderer) << error;
        world = std::make_unique<World>(registry);
        world->services().log = &log;
        world->services().screen.width = kWidth;
        world->services().screen.height = kHeight;
        world->scenes().setContent(&content);
        Entity camera = world->createEntity("Camera");
        camera.setTag("MainCamera");
        Camera& c = camera.addComponent<Camera>();
        c.clearColor = Color::black();
        camera.transform().setPosition({0.f, 1.f, -6.f});
        world->createEntity("Sun").addComponent<Light>().type = LightType::Directional;
    }

    SkinnedMeshRenderer& character(const char* model, const Vec3& at) {
        Entity e = world->createEntity("Character");
        e.transform().setPosition(at);
        e.transform().setRotation(fromEuler({0.f, 180.f, 0.f}));
        Animator& a = e.addComponent<Animator>();
        a.model.name = model;
        AnimatorState idle;
        idle.name = "idle";
        idle.loop = true;
        a.states.push_back(idle);
        a.defaultState = "idle";
        SkinnedMeshRenderer& r = e.addComponent<SkinnedMeshRenderer>();
        r.model.name = model;
        return r;
    }

    // Draws a frame and keeps its pixels.
    void draw() {
        world->frame();
        view.collect(*world);
        renderer->render(view, kWidth, kHeight, 0.f);
        PixelSize size;
        window->readPixels(pixels, size);
        ASSERT_EQ(size.width, kWidth);
    }

    // The pixel where a world point shows, as red, green, blue.
    std::array<int, 3> at(const Vec3& p) {
        const Vec3 s = view.mainCamera->worldToScreenPoint(p);
        const int x = static_cast<int>(s.x), y = kHeight - 1 - static_cast<int>(s.y);
        const std::uint8_t* q =
            &pixels[(static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4];
        return {q[0], q[1], q[2]};
    }
    static bool lit(const std::array<int, 3>& c) { return c[0] + c[1] + c[2] > 30; }

    std::unique_ptr<Window> window;
    Content content;
    ClassRegistry registry;
    CaptureLog log;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<World> world;
    RenderView view;
    std::vector<std::uint8_t> pixels;
};

TEST_F(ModelPassTest, CharactersOfOneModelShareADrawAndEachStandsWhereItIs) {
    std::vector<Vec3> places;
    for (int i = 0; i < 7; ++i)
        places.push_back({static_cast<float>(i) * 1.2f - 3.6f, 0.f, 0.f});
    for (const Vec3& p : places)
        character("soldier", p);
    character("soldier", {0.f, 0.f, -20.f}); // behind the camera
    draw();
    EXPECT_EQ(renderer->stats().drawCalls, 1);
    EXPECT_EQ(renderer->stats().models, 7);
    for (const Vec3& p : places) {
        EXPECT_TRUE(lit(at(p + Vec3(0.f, 1.3f, 0.f)))) << "no character at x " << p.x;
        EXPECT_FALSE(lit(at(p + Vec3(0.6f, 1.3f, 0.f)))) << "something between the characters at x " << p.x;
    }
}

TEST_F(ModelPassTest, EachInstanceKeepsItsOwnColourAndFlash) {
    const Vec3 plain{-1.5f, 0.f, 0.f}, flashing{0.f, 0.f, 0.f}, faded{1.5f, 0.f, 0.f};
    character("melee_fighter", plain);
    character("melee_fighter", flashing).flash = 1.f;
    character("melee_fighter", faded).color = Color{1.f, 1.f, 1.f, 0.5f};
    character("soldier", {3.f, 0.f, 0.f});
    draw();
    // The fighters' opaque pair, the see-through one apart, the soldier on its own.
    EXPECT_EQ(renderer->stats().drawCalls, 3);
    const Vec3 chest{0.f, 1.35f, 0.f};
    const auto a = at(plain + chest), b = at(flashing + chest);
    EXPECT_GT(b[0] + b[1] + b[2], 3 * 240) << "the flash whitens only its own character";
    EXPECT_LT(a[0] + a[1] + a[2], 3 * 200);
    const auto c = at(faded + chest);
    EXPECT_TRUE(lit(c));
    EXPECT_LT(c[0] + c[1] + c[2], a[0] + a[1] + a[2]) << "half see-through over black is darker";
}

// The same soldiers drawn from the model and from a copy with one picture coordinate nudged inside its
// texel: the copy's faces no longer all show one colour, so its pixels light themselves.
TEST_F(ModelPassTest, FacesLitOnceLookAsWhenEachPixelLightsItself) {
    character("soldier", {-1.f, 0.f, 0.f});
    character("soldier", {0.f, 0.f, 0.f}).flash = 0.4f;
    character("soldier", {1.f, 0.f, 0.f}).color = Color{0.9f, 0.5f, 0.3f, 1.f};
    Entity lamp = world->createEntity("Lamp");
    lamp.transform().setPosition({0.5f, 1.5f, -1.5f});
    Light& light = lamp.addComponent<Light>();
    light.color = Color{1.f, 0.6f, 0.2f, 1.f};
    light.range = 4.f;
    for (const bool pointLight : {false, true}) {
        lamp.setActive(pointLight);
        draw();
        ASSERT_EQ(view.models.size(), 3u);
        const std::vector<std::uint8_t> once = pixels;
        Model nudged = *view.models[0].model;
        nudged.vertices[nudged.indices[0]].uv.x += 1e-6f;
        for (ModelDraw& d : view.models)
            d.model = &nudged;
        renderer->render(view, kWidth, kHeight, 0.f);
        PixelSize size;
        window->readPixels(pixels, size);
        int covered = 0, worst = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            covered += i % 4 == 0 && once[i] + once[i + 1] + once[i + 2] > 0;
            worst = std::max(worst, std::abs(pixels[i] - once[i]));
        }
        EXPECT_GT(covered, 2000) << "the soldiers cover too little to tell";
        EXPECT_LE(worst, 2) << (pointLight ? "with" : "without") << " a point light";
    }
}

} // namespace
