// What drawing 40 posed characters costs the window renderer at 1280x720, against the same 40 as
// unskinned stand-in capsules, the same 40 far away (little fill), the posing alone and an empty view,
// all in one run. Each frame waits for the GPU
// (glFinish), so a software renderer's time is counted. Run under a display: xvfb-run -a -s "-screen 0
// 1280x720x24" build/ci/bench/render/render_bench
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

#include <benchmark/benchmark.h>

#include <iostream>

using namespace engine;

namespace {

enum class Cast { None, Capsules, Skinned, SkinnedFar, PosedOnly };

constexpr int kWidth = 1280, kHeight = 720, kCharacters = 40;
const char* const kModels[] = {"hero_flyer", "hero_speedster", "hero_web", "melee_fighter", "soldier"};
const char* const kClips[] = {"run", "walk", "idle", "punch", "kick"};

struct Stage {
    std::unique_ptr<Window> window;
    Content content;
    ClassRegistry registry;
    CaptureLog log;
    std::unique_ptr<Renderer> renderer;
    bool ok = false;

    Stage() {
        std::string error;
        WindowOptions options;
        options.vsync = false;
        window = Window::open(options, error);
        if (!window) {
            std::cerr << "render_bench: " << error << '\n';
            return;
        }
        std::vector<DataError> errors;
        content = Content::load(GAME_SOURCE_DIR "/content", errors);
        registerRenderComponents(registry);
        registerAnimationComponents(registry);
        renderer = Renderer::create(&content, error);
        ok = renderer != nullptr;
        if (!ok) std::cerr << "render_bench: " << error << '\n';
    }
};

Stage& stage() {
    static Stage s;
    return s;
}

void drawCast(benchmark::State& state, Cast cast) {
    Stage& s = stage();
    if (!s.ok) {
        state.SkipWithError("no GL ES 3 window");
        return;
    }
    World world(s.registry);
    world.services().log = &s.log;
    world.scenes().setContent(&s.content);
    Entity camera = world.createEntity("Camera");
    camera.setTag("MainCamera");
    camera.addComponent<Camera>();
    // Far away the same 40 cover a few pixels each: what is left of their cost is not fill.
    camera.transform().setPosition({0.f, 6.f, cast == Cast::SkinnedFar ? -120.f : -14.f});
    camera.transform().setRotation(fromEuler({20.f, 0.f, 0.f}));
    Entity sun = world.createEntity("Sun");
    sun.addComponent<Light>().type = LightType::Directional;
    sun.transform().setRotation(fromEuler({50.f, 30.f, 0.f}));
    for (int i = 0; cast != Cast::None && i < kCharacters; ++i) {
        Entity e = world.createEntity("Character");
        e.transform().setPosition(
            {static_cast<float>(i % 8) * 2.f - 7.f, 0.f, static_cast<float>(i / 8) * 2.5f});
        e.transform().setRotation(fromEuler({0.f, 180.f, 0.f}));
        SkinnedMeshRenderer& r = e.addComponent<SkinnedMeshRenderer>();
        if (cast != Cast::Capsules) {
            Animator& a = e.addComponent<Animator>();
            a.model.name = kModels[i % 5];
            AnimatorState playing;
            playing.name = kClips[i % 5];
            playing.loop = true;
            a.states.push_back(playing);
            a.defaultState = playing.name;
            r.model.name = kModels[i % 5];
        }
    }
    RenderView view;
    float seconds = 0.f;
    for (auto _ : state) {
        world.frame();
        view.collect(world);
        if (cast == Cast::PosedOnly) continue; // the animation and the view, without drawing
        s.renderer->render(view, kWidth, kHeight, seconds += 1.f / 60.f);
        glFinish();
        s.window->swap();
    }
    state.counters["drawCalls"] = s.renderer->stats().drawCalls;
    state.counters["models"] = static_cast<double>(view.models.size());
}

void BM_EmptyView(benchmark::State& state) {
    drawCast(state, Cast::None);
}
void BM_FortyCapsules(benchmark::State& state) {
    drawCast(state, Cast::Capsules);
}
void BM_FortySkinnedCharacters(benchmark::State& state) {
    drawCast(state, Cast::Skinned);
}

void BM_FortySkinnedFarAway(benchmark::State& state) {
    drawCast(state, Cast::SkinnedFar);
}
// What the skinned frame costs before any drawing: animators posing 40 models and collecting the view.
void BM_FortyPosedNotDrawn(benchmark::State& state) {
    drawCast(state, Cast::PosedOnly);
}

BENCHMARK(BM_EmptyView)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FortyCapsules)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FortySkinnedCharacters)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FortySkinnedFarAway)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FortyPosedNotDrawn)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
