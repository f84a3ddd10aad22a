// The game as a player runs it, headless: each shipped level for 60 game-seconds after its start-up,
// and level 4 with 100 fighters spawned around the hero. Prints the CPU cost of a frame, how many
// times faster than real time that is, the start-up beside it and the heap allocations per frame.
#include "alloc_counter.h"
#include "headless_game.h"
#include "ratio_reporter.h"

#include "app/game_app.h"
#include "app/game_systems.h"
#include "engine/core/world.h"
#include "engine/physics/detail/bullet_allocator.h"
#include "engine/reflect/registry.h"
#include "engine/render/particles.h"
#include "engine/scene/scene_manager.h"
#include "game/flow/game_manager.h"
#include "game/hero/spawn_prefabs.h"

#include <DetourAlloc.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kFramesPerRun = 3600; // 60 game-seconds at 60 frames a second
constexpr int kWarmUpFrames = 120;
constexpr double kFrameSeconds = 1.0 / 60.0;

// Detour's own allocations, counted apart (and with the program's, as they go through malloc), so a
// frame can show that navigation allocates nothing. Recast only runs while a mesh is built.
std::atomic<std::uint64_t> g_navAllocations{0};
void* navAlloc(std::size_t size, dtAllocHint) {
    g_navAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size);
}
void navFree(void* p) {
    std::free(p);
}

// The shipped game with `fighters` melee fighters in rings round the hero.
class Game : public HeadlessGame {
public:
    // With a directory, the navigation mesh is cached there (loaded when its geometry's file is found).
    explicit Game(const std::string& navCache = {}) : HeadlessGame({}, navCache) {}

    // Loads the gameplay scene at `level`, dismisses the briefing and keeps the hero alive, so every
    // frame of the run is one of play. Returns the start-up in milliseconds (load and navigation mesh).
    double startLevel(int level, int fighters) {
        const double startup = loadLevel(level);
        keepHeroAlive();
        const engine::Vec3 at = game::SpawnPrefabs::currentPlayer.transform().position();
        for (int i = 0; i < fighters; ++i) { // rings around the hero, all within sight of it
            const float angle = static_cast<float>(i) * 2.39996f;
            // Evenly over the disc from 6 to 21 m (a hundred: 0.15 m further out each).
            const float radius =
                fighters <= 100
                    ? 6.f + 0.15f * static_cast<float>(i)
                    : 6.f + 15.f * std::sqrt(static_cast<float>(i) / static_cast<float>(fighters));
            const engine::Vec3 p = at + engine::Vec3(std::cos(angle) * radius, 0.f, std::sin(angle) * radius);
            world().scenes().spawn(engine::TemplateRef{"MeleeFighter"}, p, engine::Quat(1.f, 0.f, 0.f, 0.f));
        }
        return startup;
    }
};

// Start-ups by run name, every repetition's, for the table's median: built, and with the mesh cached.
std::map<std::string, std::vector<double>> g_startups, g_cachedStartups;

std::string navCacheDir() {
    static const std::string dir =
        (std::filesystem::temp_directory_path() / ("game_bench_navcache_" + std::to_string(::getpid())))
            .string();
    return dir;
}

// The start-up of a level whose navigation mesh a first start-up cached.
double cachedStartup(int level) {
    Game(navCacheDir()).startLevel(level, 0);
    return Game(navCacheDir()).startLevel(level, 0);
}

void runLevel(benchmark::State& state, const std::string& name, int level, int fighters) {
    double startup = 0.0, allocations = 0.0, navAllocations = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<Game>();
        startup = game->startLevel(level, fighters);
        game->world().frames(kWarmUpFrames);
        bench::traceAllocations(true);
        const std::uint64_t before = bench::allocationCount();
        const std::uint64_t navBefore = g_navAllocations.load();
        state.ResumeTiming();
        game->world().frames(kFramesPerRun);
        state.PauseTiming();
        bench::traceAllocations(false);
        allocations += static_cast<double>(bench::allocationCount() - before);
        navAllocations += static_cast<double>(g_navAllocations.load() - navBefore);
        frames += kFramesPerRun;
        game.reset();
        if (fighters == 0) g_cachedStartups[name].push_back(cachedStartup(level));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(frames);
    state.counters["startup_ms"] = startup;
    g_startups[name].push_back(startup);
    state.counters["allocs_per_frame"] = frames ? allocations / static_cast<double>(frames) : 0.0;
    state.counters["nav_allocs_per_frame"] = frames ? navAllocations / static_cast<double>(frames) : 0.0;
}

void registerAll() {
    for (int level = 1; level <= 4; ++level)
        benchmark::RegisterBenchmark(("level/" + std::to_string(level)).c_str(), [level](
                                                                                     benchmark::State& s) {
            runLevel(s, "level/" + std::to_string(level), level, 0);
        })->Iterations(1);
    for (const int fighters : {100, 1000})
        benchmark::RegisterBenchmark(("fighters/" + std::to_string(fighters)).c_str(),
                                     [fighters](benchmark::State& s) {
                                         runLevel(s, "fighters/" + std::to_string(fighters), 4, fighters);
                                     })
            ->Iterations(1);
}

void printFrameTable(const bench::RatioReporter& r) {
    std::printf("\n%-16s %12s %14s %12s %12s %10s\n", "run (60 s)", "us/frame", "x real time", "start-up ms",
                "cached mesh", "target");
    const auto row = [&](const std::string& name, double limit) {
        const double ns = r.cpuTime(name);
        if (ns <= 0.0) return;
        const double us = ns / 1e3 / kFramesPerRun;
        const double speed = kFrameSeconds * 1e6 / us;
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v.empty() ? 0.0 : v[v.size() / 2];
        };
        const double startup = median(g_startups[name]), cached = median(g_cachedStartups[name]);
        char cachedText[16] = "-";
        if (cached > 0.0) std::snprintf(cachedText, sizeof cachedText, "%.1f", cached);
        if (limit > 0.0)
            std::printf("%-16s %12.2f %14.0f %12.1f %12s %7s%.0f %s\n", name.c_str(), us, speed, startup,
                        cachedText, ">=", limit, speed >= limit ? "ok" : "MISSED");
        else
            std::printf("%-16s %12.2f %14.0f %12.1f %12s %10s\n", name.c_str(), us, speed, startup,
                        cachedText, "reported");
    };
    for (int level = 1; level <= 4; ++level)
        row("level/" + std::to_string(level), 500.0);
    row("fighters/100", 250.0);
    row("fighters/1000", 0.0);
    const double empty = r.cpuTime("level/4");
    const auto each = [&](int fighters, double limit) {
        const double full = r.cpuTime("fighters/" + std::to_string(fighters));
        if (empty <= 0.0 || full <= 0.0) return;
        const double us = (full - empty) / 1e3 / kFramesPerRun / fighters;
        std::printf("each of %4d fighters, above level 4 %12.3f us <= %.1f %s\n", fighters, us, limit,
                    us <= limit ? "ok" : "MISSED");
    };
    each(100, 0.6);
    each(1000, 0.5);
    // Neither gives memory back to the heap, so this is the most any run has needed.
    const engine::detail::BulletPoolStats bullet = engine::detail::bulletPoolStats();
    const engine::ParticleStoreUse particles = engine::particleStoreUse();
    std::printf("region cut: Bullet's pool %.1f of %zu MiB (%llu blocks refused; %llu above its largest, "
                "Bullet's own pools made with each world), "
                "particle store %.1f of %zu MiB\n",
                static_cast<double>(bullet.usedBytes) / (1 << 20), bullet.regionBytes >> 20,
                static_cast<unsigned long long>(bullet.spilled),
                static_cast<unsigned long long>(bullet.oversized),
                static_cast<double>(particles.usedBytes) / (1 << 20), particles.regionBytes >> 20);
    const double hundred = r.cpuTime("fighters/100"), thousand = r.cpuTime("fighters/1000");
    if (hundred > 0.0 && thousand > 0.0)
        std::printf("%-36s %12.2f    <= 10 %s\n", "frame(1,000) / frame(100)", thousand / hundred,
                    thousand / hundred <= 10.0 ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    dtAllocSetCustom(navAlloc, navFree);
    registerAll();
    if (!bench::initialize(argc, argv, {.repetitions = 5})) return 1;
    bench::RatioReporter reporter(
        {}, {
                {"heap allocations a frame, level 4", "level/4", "allocs_per_frame", 0.0},
                {"heap allocations a frame, 100 fighters", "fighters/100", "allocs_per_frame", 0.0},
                {"navigation allocations a frame, level 4", "level/4", "nav_allocs_per_frame", 0.0},
                {"navigation allocations a frame, 100 fighters", "fighters/100", "nav_allocs_per_frame", 0.0},
            });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printFrameTable(reporter);
    std::error_code ec;
    std::filesystem::remove_all(navCacheDir(), ec);
    benchmark::Shutdown();
    return 0;
}
