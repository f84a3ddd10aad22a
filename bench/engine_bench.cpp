// Engine dispatch, timers, sequences and messages against hand-written loops doing the same work, in
// one run. Run: build/release/bench/engine_bench (ratios are printed at the end).
#include "alloc_counter.h"
#include "ratio_reporter.h"

#include "engine/core/world.h"
#include "engine/reflect/registry.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

// The realistic body shared by both sides: integrate a position, count a timer down.
struct Plain {
    Vec3 position{0.f};
    Vec3 velocity{1.f, 0.5f, -0.25f};
    float timer = 1.f;
    int fired = 0;
    void step(float dt) {
        position += velocity * dt;
        timer -= dt;
        if (timer <= 0.f) {
            timer += 1.f;
            ++fired;
        }
    }
};

// Four classes of each kind, as a game has several classes ticking. The hand-written loop passes the frame's
// duration to every struct; so does the engine to a tick that takes it.
template <int Kind>
struct Ticker : Behaviour {
    Plain body;
    void onFrameTick(float dt) { body.step(dt); }
};

// A component carries nothing of the engine's, so both sides stream the same bytes.
static_assert(sizeof(Ticker<0>) == sizeof(Plain));

template <int Kind>
struct PhysicsTicker : Behaviour {
    Plain body;
    void onPhysicsTick(float dt) { body.step(dt); }
};

// The same body reading the clock itself: one more dependent load per component, which the compiler cannot
// hoist out of the pass because the body's own float stores might alias the clock.
template <int Kind>
struct ClockTicker : Behaviour {
    Plain body;
    void onFrameTick() { body.step(world().time().deltaTime()); }
};

struct Empty : Behaviour {
    void onFrameTick() {}
};

struct TimerOwner : Behaviour {
    int fired = 0;
    void Fire() { ++fired; }
};

struct SequenceOwner : Behaviour {
    int steps = 0;
    Sequence loop() {
        for (;;) {
            co_await wait(0.1);
            ++steps;
        }
    }
};

struct Health : Behaviour {
    float hp = 1e9f;
    void ApplyDamage(float amount) { hp = std::max(0.f, hp - amount); }
    static void describe(Describe<Health>& d) { d.op("ApplyDamage", &Health::ApplyDamage); }
};

// An enemy as the game writes one: a tick, a repeating timer and a running sequence, so its removal has
// everything to take down.
struct Enemy : Behaviour {
    Plain body;
    int fired = 0;
    void onFrameTick(float dt) { body.step(dt); }
    void Fire() { ++fired; }
    Sequence patrol() {
        for (;;)
            co_await wait(0.25);
    }
};

struct Other : Behaviour {
    void Unrelated() {}
    static void describe(Describe<Other>& d) { d.op("Unrelated", &Other::Unrelated); }
};

ClassRegistry& registry() {
    static ClassRegistry r = [] {
        ClassRegistry reg;
        reg.add<Ticker<0>>("Ticker0");
        reg.add<Ticker<1>>("Ticker1");
        reg.add<Ticker<2>>("Ticker2");
        reg.add<Ticker<3>>("Ticker3");
        reg.add<ClockTicker<0>>("ClockTicker0");
        reg.add<ClockTicker<1>>("ClockTicker1");
        reg.add<ClockTicker<2>>("ClockTicker2");
        reg.add<ClockTicker<3>>("ClockTicker3");
        reg.add<PhysicsTicker<0>>("PhysicsTicker0");
        reg.add<PhysicsTicker<1>>("PhysicsTicker1");
        reg.add<PhysicsTicker<2>>("PhysicsTicker2");
        reg.add<PhysicsTicker<3>>("PhysicsTicker3");
        reg.add<Empty>("Empty");
        reg.add<TimerOwner>("TimerOwner");
        reg.add<SequenceOwner>("SequenceOwner");
        reg.add<Health>("Health");
        reg.add<Other>("Other");
        reg.add<Enemy>("Enemy");
        return reg;
    }();
    return r;
}

template <template <int> class T>
std::unique_ptr<World> tickingWorld(int count) {
    auto world = std::make_unique<World>(registry());
    for (int i = 0; i < count; ++i) {
        Entity e = world->createEntity("t");
        switch (i % 4) {
        case 0:
            e.addComponent<T<0>>();
            break;
        case 1:
            e.addComponent<T<1>>();
            break;
        case 2:
            e.addComponent<T<2>>();
            break;
        default:
            e.addComponent<T<3>>();
            break;
        }
    }
    world->frames(2); // starts done, lists settled
    return world;
}

void frameTickEngine(benchmark::State& state) {
    auto world = tickingWorld<Ticker>(static_cast<int>(state.range(0)));
    for (auto _ : state)
        world->frame(kHeadlessFrameNs);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void clockTickEngine(benchmark::State& state) {
    auto world = tickingWorld<ClockTicker>(static_cast<int>(state.range(0)));
    for (auto _ : state)
        world->frame(kHeadlessFrameNs);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void physicsTickEngine(benchmark::State& state) {
    auto world = tickingWorld<PhysicsTicker>(static_cast<int>(state.range(0)));
    for (auto _ : state)
        world->frame(kPhysicsStepNs); // exactly one physics tick a frame
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void tickBaseline(benchmark::State& state) {
    // Four arrays, as the engine keeps four classes apart.
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<Plain> arrays[4];
    for (auto& a : arrays)
        a.resize(n / 4);
    const float dt = 1.f / 60.f;
    for (auto _ : state) {
        for (auto& a : arrays)
            for (Plain& p : a)
                p.step(dt);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void emptyEngine(benchmark::State& state) {
    auto world = std::make_unique<World>(registry());
    for (int i = 0; i < state.range(0); ++i)
        world->createEntity("e").addComponent<Empty>();
    world->frames(2);
    for (auto _ : state)
        world->frame(kHeadlessFrameNs);
}

// 100,000 components of the ticking classes, of which only every tenth runs: of the other nine, five
// are disabled and four sit on inactive entities. `group` entities of each class are made together and
// share their fate, as a level's are (a squad, a pool of shots, a section not yet reached); a group of 1
// scatters the live ones one by one among the idle, the worst case for memory.
template <template <int> class T>
std::unique_ptr<World> sparseWorld(int active, int idlePerActive, int group) {
    auto world = std::make_unique<World>(registry());
    const int total = active * (idlePerActive + 1);
    for (int i = 0; i < total; ++i) {
        Entity e = world->createEntity("t");
        Behaviour* c = nullptr;
        switch (i % 4) {
        case 0:
            c = &e.addComponent<T<0>>();
            break;
        case 1:
            c = &e.addComponent<T<1>>();
            break;
        case 2:
            c = &e.addComponent<T<2>>();
            break;
        default:
            c = &e.addComponent<T<3>>();
            break;
        }
        const int k = (i / (4 * group)) % (idlePerActive + 1); // the same share of each class
        if (k == 0) continue;
        if (k % 2 == 1)
            c->setEnabled(false);
        else
            e.setActive(false);
    }
    world->frames(2);
    return world;
}

constexpr int kSparseGroup = 32;

void sparseEngine(benchmark::State& state) {
    auto world = sparseWorld<Ticker>(10'000, 9, kSparseGroup);
    for (auto _ : state)
        world->frame(kHeadlessFrameNs);
}

void sparseBaseline(benchmark::State& state) {
    auto world = tickingWorld<Ticker>(10'000);
    for (auto _ : state)
        world->frame(kHeadlessFrameNs);
}

void sparseClockEngine(benchmark::State& state) {
    auto world = sparseWorld<ClockTicker>(10'000, 9, kSparseGroup);
    for (auto _ : state)
        world->frame(kHeadlessFrameNs);
}

void sparseClockBaseline(benchmark::State& state) {
    auto world = tickingWorld<ClockTicker>(10'000);
    for (auto _ : state)
        world->frame(kHeadlessFrameNs);
}

void scatteredEngine(benchmark::State& state) {
    auto world = sparseWorld<Ticker>(10'000, 9, 1);
    for (auto _ : state)
        world->frame(kHeadlessFrameNs);
}

// By hand, with the same memory: each class's 25,000 structs in one array, and the indices of its live
// tenth beside it, in the same groups.
void sparseByHand(benchmark::State& state, int group) {
    std::vector<Plain> slots[4];
    std::vector<std::uint32_t> live[4];
    for (int c = 0; c < 4; ++c) {
        slots[c].resize(25'000);
        for (std::uint32_t i = 0; i < slots[c].size(); ++i)
            if ((i / static_cast<std::uint32_t>(group)) % 10 == 0) live[c].push_back(i);
    }
    const float dt = 1.f / 60.f;
    for (auto _ : state) {
        for (int c = 0; c < 4; ++c)
            for (const std::uint32_t i : live[c])
                slots[c][i].step(dt);
        benchmark::ClobberMemory();
    }
}

void sparseSameMemoryEngine(benchmark::State& state) {
    sparseEngine(state);
}
void sparseSameMemoryBaseline(benchmark::State& state) {
    sparseByHand(state, kSparseGroup);
}
void scatteredBaseline(benchmark::State& state) {
    sparseByHand(state, 1);
}

std::unique_ptr<World> timerWorld(int count) {
    auto world = std::make_unique<World>(registry());
    for (int i = 0; i < count; ++i) {
        auto& t = world->createEntity("timer").addComponent<TimerOwner>();
        t.invokeRepeating(&TimerOwner::Fire, 0.1f * static_cast<float>(i % 10) / 10.f, 0.1f);
    }
    world->frames(2);
    return world;
}

void timersEngine(benchmark::State& state) {
    auto world = timerWorld(static_cast<int>(state.range(0)));
    for (auto _ : state)
        world->frame(kHeadlessFrameNs);
}

void countdownBaseline(benchmark::State& state) {
    struct Countdown {
        float remaining;
        int fired = 0;
    };
    std::vector<Countdown> timers(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < timers.size(); ++i)
        timers[i].remaining = 0.01f * static_cast<float>(i % 10);
    const float dt = 1.f / 60.f;
    for (auto _ : state) {
        for (Countdown& t : timers) {
            t.remaining -= dt;
            if (t.remaining <= 0.f) {
                t.remaining += 0.1f;
                ++t.fired;
            }
        }
        benchmark::ClobberMemory();
    }
}

std::unique_ptr<World> sequenceWorld(int count) {
    auto world = std::make_unique<World>(registry());
    for (int i = 0; i < count; ++i) {
        auto& s = world->createEntity("seq").addComponent<SequenceOwner>();
        s.startSequence(s.loop());
    }
    world->frames(2);
    return world;
}

void sequencesEngine(benchmark::State& state) {
    auto world = sequenceWorld(static_cast<int>(state.range(0)));
    for (auto _ : state)
        world->frame(kHeadlessFrameNs);
}

struct MessageFixture {
    std::unique_ptr<World> world = std::make_unique<World>(registry());
    std::vector<Entity> targets;
    // As a button's argument, an animation event or a scenario names it: text read from data, hashed
    // at each call.
    std::string operation = "ApplyDamage";
    MessageFixture() {
        benchmark::DoNotOptimize(operation);
        for (int i = 0; i < 1000; ++i) {
            Entity e = world->createEntity("target");
            e.addComponent<Other>(); // a second component the lookup has to pass over
            e.addComponent<Health>();
            targets.push_back(e);
        }
    }
};

void messageEngine(benchmark::State& state) {
    MessageFixture f;
    std::size_t i = 0;
    for (auto _ : state) {
        f.targets[i].sendMessage(f.operation, Arg(0.5f));
        i = (i + 1) % f.targets.size();
    }
}

void messageBaseline(benchmark::State& state) {
    // The direct call a programmer writes instead: look the component up, call it.
    MessageFixture f;
    std::size_t i = 0;
    for (auto _ : state) {
        if (Health* h = f.targets[i].getComponent<Health>()) h->ApplyDamage(0.5f);
        benchmark::ClobberMemory();
        i = (i + 1) % f.targets.size();
    }
}

void steadyFrameAllocations(benchmark::State& state) {
    auto world = tickingWorld<Ticker>(10'000);
    for (int i = 0; i < 1000; ++i) {
        auto& t = world->createEntity("timer").addComponent<TimerOwner>();
        t.invokeRepeating(&TimerOwner::Fire, 0.f, 0.05f);
        auto& s = world->createEntity("seq").addComponent<SequenceOwner>();
        s.startSequence(s.loop());
    }
    world->frames(120); // warm up: pools and lists reach their size
    std::uint64_t allocations = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::allocationCount();
        world->frame(kHeadlessFrameNs);
        allocations += bench::allocationCount() - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}

// A wave of enemies dying at once: 1,000 of 10,000 removed in one frame. Between frames (untimed) the
// wave is replaced, spread over the world's slots as deaths are, and its starts are run.
struct Wave {
    std::unique_ptr<World> world = std::make_unique<World>(registry());
    std::vector<Entity> enemies;
    explicit Wave(int count) {
        enemies.resize(static_cast<std::size_t>(count));
        for (Entity& e : enemies)
            e = spawn();
        world->frames(2);
    }
    Entity spawn() {
        Entity e = world->createEntity("enemy");
        auto& enemy = e.addComponent<Enemy>();
        enemy.invokeRepeating(&Enemy::Fire, 0.1f, 0.1f);
        enemy.startSequence(enemy.patrol());
        return e;
    }
    void replace(std::size_t stride) {
        for (std::size_t i = 0; i < enemies.size(); i += stride)
            if (!enemies[i]) enemies[i] = spawn();
        world->frame(kHeadlessFrameNs);
    }
    void removeEvery(std::size_t stride) {
        for (std::size_t i = 0; i < enemies.size(); i += stride)
            world->remove(enemies[i]);
    }
};

void removeWaveEngine(benchmark::State& state) {
    Wave wave(10'000);
    for (auto _ : state) {
        state.PauseTiming();
        wave.replace(10);
        state.ResumeTiming();
        wave.removeEvery(10);
        wave.world->frame(kHeadlessFrameNs);
    }
}

void removeWaveBaseline(benchmark::State& state) {
    // The same frame removing nothing, plus the same 1,000 removals in a world of only those: what the
    // wave must cost if removing one enemy does not depend on how many others there are. The steady
    // world has the same turnover between frames, so its slots and lists are as mixed as the engine's.
    Wave steady(10'000);
    Wave dying(1'000);
    for (auto _ : state) {
        state.PauseTiming();
        steady.removeEvery(10);
        steady.world->frame(kHeadlessFrameNs);
        steady.replace(10);
        dying.replace(1);
        state.ResumeTiming();
        steady.world->frame(kHeadlessFrameNs);
        dying.removeEvery(1);
        dying.world->frame(kHeadlessFrameNs);
    }
}

} // namespace

int main(int argc, char** argv) {
    for (const int n : {1'000, 10'000, 100'000}) {
        const std::string size = n == 1'000 ? "1k" : n == 10'000 ? "10k" : "100k";
        benchmark::RegisterBenchmark(("FrameTick" + size + "/baseline").c_str(), tickBaseline)->Arg(n);
        benchmark::RegisterBenchmark(("FrameTick" + size + "/engine").c_str(), frameTickEngine)->Arg(n);
        benchmark::RegisterBenchmark(("FrameTickClock" + size + "/baseline").c_str(), tickBaseline)->Arg(n);
        benchmark::RegisterBenchmark(("FrameTickClock" + size + "/engine").c_str(), clockTickEngine)->Arg(n);
        benchmark::RegisterBenchmark(("PhysicsTick" + size + "/baseline").c_str(), tickBaseline)->Arg(n);
        benchmark::RegisterBenchmark(("PhysicsTick" + size + "/engine").c_str(), physicsTickEngine)->Arg(n);
        benchmark::RegisterBenchmark(("EmptyBody" + size).c_str(), emptyEngine)->Arg(n);
    }
    benchmark::RegisterBenchmark("Sparse10kIn100k/baseline", sparseBaseline);
    benchmark::RegisterBenchmark("Sparse10kIn100k/engine", sparseEngine);
    benchmark::RegisterBenchmark("SparseClock10kIn100k/baseline", sparseClockBaseline);
    benchmark::RegisterBenchmark("SparseClock10kIn100k/engine", sparseClockEngine);
    benchmark::RegisterBenchmark("Sparse10kIn100kByHand/baseline", sparseSameMemoryBaseline);
    benchmark::RegisterBenchmark("Sparse10kIn100kByHand/engine", sparseSameMemoryEngine);
    benchmark::RegisterBenchmark("Scattered10kIn100k/baseline", scatteredBaseline);
    benchmark::RegisterBenchmark("Scattered10kIn100k/engine", scatteredEngine);
    benchmark::RegisterBenchmark("Timers10k/baseline", countdownBaseline)->Arg(10'000);
    benchmark::RegisterBenchmark("Timers10k/engine", timersEngine)->Arg(10'000);
    benchmark::RegisterBenchmark("Sequences1k/baseline", countdownBaseline)->Arg(1'000);
    benchmark::RegisterBenchmark("Sequences1k/engine", sequencesEngine)->Arg(1'000);
    benchmark::RegisterBenchmark("Message/baseline", messageBaseline);
    benchmark::RegisterBenchmark("Message/engine", messageEngine);
    benchmark::RegisterBenchmark("RemoveWave1kOf10k/baseline", removeWaveBaseline);
    benchmark::RegisterBenchmark("RemoveWave1kOf10k/engine", removeWaveEngine);
    benchmark::RegisterBenchmark("SteadyFrameAllocations", steadyFrameAllocations);

    // Each side repeated and the medians compared.
    if (!bench::initialize(argc, argv, {.repetitions = 5, .aggregatesOnly = true})) return 1;
    bench::RatioReporter reporter(
        {
            {"frame tick, 10k: engine / hand-written", "FrameTick10k/engine/10000",
             "FrameTick10k/baseline/10000", 1.2},
            {"frame tick: 100k / 10k", "FrameTick100k/engine/100000", "FrameTick10k/engine/10000", 11.0},
            {"frame tick reading the clock, 10k / hand-written", "FrameTickClock10k/engine/10000",
             "FrameTickClock10k/baseline/10000", 1.2},
            {"10k among 100k, groups of 32 / 10k alone", "Sparse10kIn100k/engine", "Sparse10kIn100k/baseline",
             1.1},
            {"the same, reading the clock", "SparseClock10kIn100k/engine", "SparseClock10kIn100k/baseline",
             1.1},
            {"10k among 100k / by hand, same memory", "Sparse10kIn100kByHand/engine",
             "Sparse10kIn100kByHand/baseline", 1.1},
            {"10k scattered one by one / by hand, same memory", "Scattered10kIn100k/engine",
             "Scattered10kIn100k/baseline", 1.1},
            {"10k scattered one by one / 10k alone", "Scattered10kIn100k/engine", "Sparse10kIn100k/baseline"},
            {"message by name / lookup and direct call", "Message/engine", "Message/baseline", 3.0},
            {"remove 1k of 10k / steady frame + 1k removals", "RemoveWave1kOf10k/engine",
             "RemoveWave1kOf10k/baseline", 2.0},
            {"10k timers / countdown array", "Timers10k/engine/10000", "Timers10k/baseline/10000"},
            {"1k sequences / countdown array", "Sequences1k/engine/1000", "Sequences1k/baseline/1000"},
        },
        {{"heap allocations in a steady frame", "SteadyFrameAllocations", "allocs_per_frame", 0.0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
