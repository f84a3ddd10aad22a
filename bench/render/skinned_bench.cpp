// What drawing posed characters costs the window renderer at 1280x720. Every case renders, frame by
// frame in turn, an empty view and its cast (40 posed characters, the same far away, 40 stand-in
// capsules, 160 soldiers sharing one model), so a busy machine slows both alike; it reports the median
// of each and of the frame-by-frame difference. Each frame waits for the GPU (glFinish), so a software
// renderer's time is counted. Then the gameplay level before and after 160 soldiers join, for its draw
// calls, and the posing alone.
// Run under a display: xvfb-run -a -s "-screen 0 1280x720x24" build/ci/bench/render/render_bench
#include "soldier_level.h"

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

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>
#include <utility>

using namespace engine;

namespace {

enum class Cast { None, Capsules, Skinned, SkinnedFar, Soldiers };

constexpr int kWidth = 1280, kHeight = 720;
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

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A camera, a sun and the cast, posed every frame by their animators.
struct Scene {
    World world;
    RenderView view;

    Scene(Stage& s, Cast cast) : world(s.registry) {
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
        const bool many = cast == Cast::Soldiers;
        const int count = cast == Cast::None ? 0 : many ? 160 : 40;
        const int across = many ? 16 : 8;
        const float spacing = many ? 1.f : 2.f;
        for (int i = 0; i < count; ++i) {
            Entity e = world.createEntity("Character");
            e.transform().setPosition({(static_cast<float>(i % across) - 0.5f * (across - 1)) * spacing, 0.f,
                                       static_cast<float>(i / across) * 2.5f * spacing});
            e.transform().setRotation(fromEuler({0.f, 180.f, 0.f}));
            SkinnedMeshRenderer& r = e.addComponent<SkinnedMeshRenderer>();
            if (cast == Cast::Capsules) continue;
            const char* model = many ? "soldier" : kModels[i % 5];
            Animator& a = e.addComponent<Animator>();
            a.model.name = model;
            AnimatorState playing;
            playing.name = many ? "walk" : kClips[i % 5];
            playing.loop = true;
            a.states.push_back(playing);
            a.defaultState = playing.name;
            r.model.name = model;
        }
    }

    // Milliseconds of one frame (posing, collecting, drawing and the GPU's work) on the clock and in CPU
    // time of every thread of the process (the software renderer's own threads too): on a busy machine
    // the second moves less, as it leaves out the waits for a core.
    std::pair<double, double> frame(Stage& s, float seconds) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = processCpuMs();
        world.frame();
        view.collect(world);
        s.renderer->render(view, kWidth, kHeight, seconds);
        glFinish();
        const double c1 = processCpuMs();
        const auto t1 = std::chrono::steady_clock::now();
        s.window->swap();
        return {std::chrono::duration<double, std::milli>(t1 - t0).count(), c1 - c0};
    }
};

double median(std::vector<double>& v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void drawCast(benchmark::State& state, Cast cast) {
    Stage& s = stage();
    if (!s.ok) {
        state.SkipWithError("no GL ES 3 window");
        return;
    }
    Scene empty(s, Cast::None), full(s, cast);
    std::vector<double> base, with, added, baseCpu, withCpu, addedCpu;
    float seconds = 0.f;
    int drawCalls = 0;
    bool emptyFirst = true;
    for (auto _ : state) {
        seconds += 1.f / 60.f;
        // Turn about which goes first, so neither always follows the other's swap.
        std::pair<double, double> b, c;
        if (emptyFirst) b = empty.frame(s, seconds);
        c = full.frame(s, seconds);
        drawCalls = s.renderer->stats().drawCalls;
        if (!emptyFirst) b = empty.frame(s, seconds);
        emptyFirst = !emptyFirst;
        base.push_back(b.first);
        with.push_back(c.first);
        added.push_back(c.first - b.first);
        baseCpu.push_back(b.second);
        withCpu.push_back(c.second);
        addedCpu.push_back(c.second - b.second);
    }
    state.counters["empty_ms"] = median(base);
    state.counters["cast_ms"] = median(with);
    state.counters["added_ms"] = median(added);
    state.counters["empty_cpu_ms"] = median(baseCpu);
    state.counters["added_cpu_ms"] = median(addedCpu);
    state.counters["drawCalls"] = drawCalls;
    state.counters["models"] = static_cast<double>(full.view.models.size());
}

void BM_FortySkinnedCharacters(benchmark::State& state) {
    drawCast(state, Cast::Skinned);
}
void BM_FortySkinnedFarAway(benchmark::State& state) {
    drawCast(state, Cast::SkinnedFar);
}
void BM_FortyCapsules(benchmark::State& state) {
    drawCast(state, Cast::Capsules);
}
void BM_HundredSixtySoldiers(benchmark::State& state) {
    drawCast(state, Cast::Soldiers);
}

// The gameplay level in the window, drawn for a while, then again with 160 soldiers chasing the hero.
void BM_LevelThenHundredSixtySoldiers(benchmark::State& state) {
    Stage& s = stage();
    if (!s.ok) {
        state.SkipWithError("no GL ES 3 window");
        return;
    }
    constexpr int kFrames = 120;
    for (auto _ : state) {
        SoldierLevel level(2);
        RenderView view;
        float seconds = 0.f;
        const auto run = [&](double& ms, int& draws, int& models) {
            std::vector<double> times;
            for (int i = 0; i < kFrames; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                level.world().frame();
                view.collect(level.world());
                s.renderer->render(view, kWidth, kHeight, seconds += 1.f / 60.f);
                glFinish();
                times.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                s.window->swap();
            }
            ms = median(times);
            draws = s.renderer->stats().drawCalls;
            models = s.renderer->stats().models;
        };
        double before = 0.0, after = 0.0;
        int drawsBefore = 0, drawsAfter = 0, modelsBefore = 0, modelsAfter = 0;
        run(before, drawsBefore, modelsBefore);
        level.spawnSoldiers(160);
        run(after, drawsAfter, modelsAfter);
        state.counters["level_ms"] = before;
        state.counters["soldiers_ms"] = after;
        state.counters["drawCalls_level"] = drawsBefore;
        state.counters["drawCalls_soldiers"] = drawsAfter;
        state.counters["added_drawCalls"] = drawsAfter - drawsBefore;
        state.counters["models_level"] = modelsBefore;
        state.counters["models_soldiers"] = modelsAfter;
    }
}

// What the skinned frame costs before any drawing: animators posing 40 models and collecting the view.
void BM_FortyPosedNotDrawn(benchmark::State& state) {
    Stage& s = stage();
    if (!s.ok) {
        state.SkipWithError("no GL ES 3 window");
        return;
    }
    Scene scene(s, Cast::Skinned);
    for (auto _ : state) {
        scene.world.frame();
        scene.view.collect(scene.world);
    }
}

BENCHMARK(BM_FortySkinnedCharacters)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FortySkinnedFarAway)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FortyCapsules)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_HundredSixtySoldiers)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LevelThenHundredSixtySoldiers)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FortyPosedNotDrawn)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
