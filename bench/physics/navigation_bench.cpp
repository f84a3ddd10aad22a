// Path queries through the navigation layer against the same raw Detour calls, crowd updates, the
// frame where every agent asks for a new path at once, and the navmesh build of a 2 km city.
#include "city.h"

#include "engine/navigation/nav_mesh_agent.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

using namespace engine;

namespace physbench {
namespace {

constexpr float kCitySize = 420.f;
constexpr int kPairs = 256;
constexpr int kMaxPolys = 512;

struct NavCity {
    Scene scene;
    std::vector<std::pair<Vec3, Vec3>> pairs;
};

NavCity& navCity() {
    static std::unique_ptr<NavCity> city;
    if (city) return *city;
    city = std::make_unique<NavCity>();
    Scene& s = city->scene;
    fillBlockCity(s, kCitySize, 7u);
    s.navigation = std::make_unique<NavigationWorld>(*s.world);
    s.navigation->build();
    unsigned seed = 11u;
    std::vector<Vec3> path;
    while (city->pairs.size() < kPairs) {
        const Vec3 a = streetPoint(kCitySize, seed), b = streetPoint(kCitySize, seed);
        if (s.navigation->findPath(a, b, path)) city->pairs.emplace_back(a, b);
    }
    return *city;
}

// The same calls the layer makes, straight to Detour.
struct RawPath {
    dtNavMeshQuery query;
    const dtQueryFilter* filter = nullptr;
    dtPolyRef polys[kMaxPolys];
    float straight[kMaxPolys * 3];
    unsigned char flags[kMaxPolys];
    dtPolyRef refs[kMaxPolys];

    int find(const Vec3& from, const Vec3& to) {
        const float extents[3] = {2.f, 4.f, 2.f};
        dtPolyRef startRef = 0, endRef = 0;
        float start[3], end[3];
        query.findNearestPoly(&from.x, extents, filter, &startRef, start);
        query.findNearestPoly(&to.x, extents, filter, &endRef, end);
        if (!startRef || !endRef) return 0;
        int n = 0;
        query.findPath(startRef, endRef, start, end, filter, polys, &n, kMaxPolys);
        if (n == 0) return 0;
        if (polys[n - 1] != endRef) query.closestPointOnPoly(polys[n - 1], end, end, nullptr);
        int corners = 0;
        query.findStraightPath(start, end, polys, n, straight, flags, refs, &corners, kMaxPolys);
        return corners;
    }
};

void pathBench(benchmark::State& state, bool ours) {
    NavCity& city = navCity();
    NavigationWorld& nav = *city.scene.navigation;
    auto raw = std::make_unique<RawPath>();
    raw->query.init(nav.navMesh(), 4096);
    raw->filter = &nav.filter();
    std::vector<Vec3> path;
    path.reserve(kMaxPolys);
    for (const auto& [a, b] : city.pairs) { // both sides must find the same corners
        nav.findPath(a, b, path);
        if (raw->find(a, b) != static_cast<int>(path.size())) return state.SkipWithError("paths differ");
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [a, b] = city.pairs[i++ % kPairs];
        if (ours)
            nav.findPath(a, b, path);
        else
            benchmark::DoNotOptimize(raw->find(a, b));
        benchmark::DoNotOptimize(path.data());
    }
}

struct Crowd {
    Scene scene;
    std::vector<NavMeshAgent*> agents;
    unsigned seed = 23u;
};

// Agents spread over the block city, each sent far across it.
std::unique_ptr<Crowd> makeCrowd(int count) {
    auto crowd = std::make_unique<Crowd>();
    Scene& s = crowd->scene;
    fillBlockCity(s, kCitySize, 7u);
    s.navigation = std::make_unique<NavigationWorld>(*s.world);
    s.navigation->build();
    for (int i = 0; i < count; ++i) {
        Entity e = s.world->createEntity("agent");
        e.transform().setPosition(streetPoint(kCitySize, crowd->seed));
        NavMeshAgent& agent = e.addComponent<NavMeshAgent>();
        agent.setDestination(streetPoint(kCitySize, crowd->seed));
        crowd->agents.push_back(&agent);
    }
    s.world->frames(120); // paths found, everyone walking
    return crowd;
}

void crowdBench(benchmark::State& state, int count) {
    const auto crowd = makeCrowd(count);
    NavigationWorld& nav = *crowd->scene.navigation;
    for (auto _ : state)
        nav.afterFrameTicks();
}

// This thread's CPU time: a tick is timed by the work it does, not by when the machine let it run (on
// a busy machine a wall-clock window of ticks nearly always holds a preemption).
double cpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Ticks of a 64-agent crowd where, once a second, every agent is given a new destination. One re-path
// tick alone is a single sample at the mercy of the machine, so the worst tick after each of many
// re-paths is taken and their median set against the median steady tick of the same run.
void repathBench(benchmark::State& state) {
    constexpr int kRounds = 40;
    constexpr int kSteadyTicks = 40, kAfterTicks = 20;
    const auto crowd = makeCrowd(64);
    NavigationWorld& nav = *crowd->scene.navigation;
    std::vector<double> steady, worst;
    std::vector<Vec3> destinations[2];
    for (auto& set : destinations)
        for (std::size_t i = 0; i < crowd->agents.size(); ++i)
            set.push_back(streetPoint(kCitySize, crowd->seed));
    for (auto _ : state) {
        steady.clear();
        worst.clear();
        for (int round = 0; round < kRounds; ++round) {
            for (int tick = 0; tick < kSteadyTicks; ++tick) {
                const double start = cpuMicroseconds();
                nav.afterFrameTicks();
                steady.push_back(cpuMicroseconds() - start);
            }
            const std::vector<Vec3>& to = destinations[round % 2];
            double slowest = 0.0;
            for (int tick = 0; tick < kAfterTicks; ++tick) {
                const double start = cpuMicroseconds();
                if (tick == 0)
                    for (std::size_t i = 0; i < crowd->agents.size(); ++i)
                        crowd->agents[i]->setDestination(to[i]);
                nav.afterFrameTicks();
                slowest = std::max(slowest, cpuMicroseconds() - start);
            }
            worst.push_back(slowest);
        }
    }
    const auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double steadyMedian = median(steady);
    const double worstMedian = median(worst);
    state.counters["median_tick_us"] = steadyMedian;
    state.counters["worst_repath_tick_us"] = worstMedian;
    state.counters["worst_over_median"] = worstMedian / steadyMedian;
    state.counters["repaths"] = static_cast<double>(worst.size());
}

void buildBench(benchmark::State& state) {
    NavBuildReport report;
    for (auto _ : state) {
        Scene s;
        fillBlockCity(s, 2000.f, 5u);
        s.navigation = std::make_unique<NavigationWorld>(*s.world);
        NavGeometry geometry;
        s.navigation->gather(geometry);
        report = s.navigation->build(geometry);
    }
    state.counters["build_s"] = report.seconds;
    state.counters["mesh_MB"] = static_cast<double>(report.meshBytes) / 1e6;
    state.counters["peak_build_MB"] = static_cast<double>(report.peakBuildBytes) / 1e6;
    state.counters["tiles"] = report.tiles;
    state.counters["polygons"] = report.polygons;
    if (!report.ok) state.SkipWithError("navmesh build failed");
}

const bool kRegistered = [] {
    // Short runs: each side is the median of several, shuffled among the other benchmarks.
    for (const bool ours : {false, true})
        benchmark::RegisterBenchmark(ours ? "path/ours" : "path/raw", pathBench, ours)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5);
    for (const int n : {16, 64})
        benchmark::RegisterBenchmark(("crowd/" + std::to_string(n)).c_str(), crowdBench, n)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(2000);
    benchmark::RegisterBenchmark("crowd/repath_tick/64", repathBench)
        ->Iterations(1)
        ->Repetitions(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("navmesh/build/2km", buildBench)->Iterations(1)->Unit(benchmark::kSecond);
    return true;
}();

} // namespace
} // namespace physbench
