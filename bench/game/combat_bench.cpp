// What a hit costs, headless: an explosion among 2,000 shapes against its overlap query alone, 200
// homing missiles in flight against the same bodies flying unsteered, the heap allocations of a frame
// with 30 rounds alive (spawned and removed from their templates), and the gameplay scene holding 10,
// 40 and 160 soldiers chasing and firing at the hero. Ratios and per-unit costs are printed at the end.
#include "alloc_counter.h"
#include "headless_game.h"
#include "ratio_reporter.h"

#include "app/game_app.h"
#include "app/game_systems.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/registry.h"
#include "engine/scene/scene_manager.h"
#include "game/combat/damage_control.h"
#include "game/combat/damage_manager.h"
#include "game/combat/damage_shoot.h"
#include "game/combat/missile_mover.h"
#include "game/flow/game_manager.h"
#include "game/hero/spawn_prefabs.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

// Takes the "SetDamage" a DamageControl passes on, as a unit that loses hit points would.
struct Hull : Behaviour {
    int taken = 0;
    void SetDamage(int damage) { taken += damage; }
    static void describe(Describe<Hull>& d) { d.op("SetDamage", &Hull::SetDamage); }
};

// What any missile's code must do to its body whatever it decides: set the velocity each physics tick
// and turn each frame. The hand-written side of the missile benchmark, so the difference is the mover's
// own steering, lock test and search.
struct Driven : Behaviour {
    Ref<RigidBody> body;
    void onStart() { body = Ref<RigidBody>(getComponent<RigidBody>()); }
    void onPhysicsTick(float) {
        if (RigidBody* b = body.get()) b->setVelocity(transform().forward() * 20.f);
    }
    void onFrameTick(float dt) {
        Transform t = transform();
        t.setRotation(t.rotation() * Quat(Vec3(0.f, 0.2f * dt, 0.f)));
    }
};

// The shipped game with the bench's own classes.
class Game : public HeadlessGame {
public:
    Game()
        : HeadlessGame([](ClassRegistry& registry) {
              registry.add<Hull>("Hull");
              registry.add<Driven>("Driven");
          }) {}
    PhysicsWorld& physics() { return systems().physics; }
};

// --- an explosion among 2,000 shapes ------------------------------------------------------------

constexpr int kShapes = 2000;
constexpr float kSpacing = 4.f;
constexpr int kBlastCentres = 16;

// A field of boxes, one in four of each kind area damage tells apart: a bare static shape, a unit
// with a DamageControl and a rigid body, a flying enemy with its DamageManager, and a ship's shape
// named "Destroyer" below a ship that takes the damage and the push.
struct Battlefield {
    Game game;
    Entity round;
    std::vector<Vec3> centres;
    int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(kShapes))));

    Battlefield() {
        World& w = game.world();
        for (int i = 0; i < kShapes; ++i) {
            const Vec3 at{static_cast<float>(i % side) * kSpacing, 1.f,
                          static_cast<float>(i / side) * kSpacing};
            switch (i % 4) {
            case 0: {
                const Entity e = w.createEntity("Crate");
                e.transform().setPosition(at);
                e.addComponent<BoxCollider>();
                break;
            }
            case 1: {
                const Entity e = w.createEntity("Soldier");
                e.transform().setPosition(at);
                e.addComponent<BoxCollider>();
                e.addComponent<RigidBody>().useGravity = false;
                e.addComponent<game::DamageControl>();
                e.addComponent<Hull>();
                break;
            }
            case 2: {
                const Entity e = w.createEntity("Drone");
                e.transform().setPosition(at);
                e.addComponent<BoxCollider>();
                auto& body = e.addComponent<RigidBody>();
                body.useGravity = false;
                body.isKinematic = true;
                e.addComponent<game::DamageManager>().HP = 2'000'000'000; // never dies here
                break;
            }
            default: {
                const Entity ship = w.createEntity("Ship");
                ship.transform().setPosition(at);
                ship.addComponent<RigidBody>().useGravity = false;
                ship.addComponent<game::DamageControl>();
                ship.addComponent<Hull>();
                const Entity hull = w.createEntity("Destroyer", ship);
                hull.addComponent<BoxCollider>();
                break;
            }
            }
        }
        round = w.createEntity("Rocket");
        round.setTag("missile");
        auto& shoot = round.addComponent<game::DamageShoot>();
        shoot.Explosive = true;
        shoot.damageAmount = 1;
        w.frames(3); // starts run, shapes in the broadphase
        const float extent = static_cast<float>(side - 1) * kSpacing;
        for (int i = 0; i < kBlastCentres; ++i) {
            const float a = static_cast<float>(i) * 2.39996f,
                        r = 0.35f * extent * std::sqrt((i + 0.5f) / kBlastCentres);
            centres.push_back({0.5f * extent + r * std::cos(a), 1.f, 0.5f * extent + r * std::sin(a)});
        }
    }
    game::DamageShoot& shoot() { return *round.getComponent<game::DamageShoot>(); }
};

Battlefield& battlefield() {
    static Battlefield field;
    return field;
}

void explosionEngine(benchmark::State& state) {
    Battlefield& f = battlefield();
    game::DamageShoot& shoot = f.shoot();
    std::size_t i = 0;
    for (auto _ : state) {
        f.round.transform().setPosition(f.centres[i]);
        shoot.ExplosionDamage();
        i = (i + 1) % f.centres.size();
    }
}

void explosionBaseline(benchmark::State& state) {
    // The query the explosion makes, and nothing done with what it finds.
    Battlefield& f = battlefield();
    const float radius = f.shoot().ExplosionRadius;
    std::vector<Collider*> shapes;
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        f.round.transform().setPosition(f.centres[i]); // the same move the engine side makes
        f.game.physics().overlapSphere(f.round.transform().position(), radius, kAllLayers, shapes);
        found += shapes.size();
        benchmark::DoNotOptimize(shapes.data());
        i = (i + 1) % f.centres.size();
    }
    state.counters["shapes_hit"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

// --- 200 homing missiles in flight --------------------------------------------------------------

constexpr int kMissiles = 200;
constexpr int kFlightFrames = 240; // 4 s: a salvo is fired again before DamageShoot's 5 s are up

constexpr int kScenery = 1500; // a level's worth of other entities, which a search by tag passes over

// Missiles fired in a wide line, far apart enough that they do not crowd one another: the enemies'
// kind homes on the weaving hero far ahead, the player's kind seeks the "Enemy" fighters spread over
// the sky ahead. `movers` false gives the same bodies and rounds a hand-written driver instead, which
// sets the velocity and turns the missile as a mover does, without deciding anything.
struct Salvo {
    Game game;
    Entity hero;
    std::vector<Entity> missiles;
    bool movers;
    int frame = 0;

    explicit Salvo(bool withMovers) : movers(withMovers) {
        World& w = game.world();
        for (int i = 0; i < kScenery; ++i)
            w.createEntity("Building")
                .transform()
                .setPosition({static_cast<float>(i % 40) * 10.f, 0.f, static_cast<float>(i / 40) * 10.f});
        hero = w.createEntity("Player");
        hero.setTag("Player");
        hero.transform().setPosition({0.f, 40.f, 3000.f});
        for (int i = 0; i < 60; ++i) {
            const Entity e = w.createEntity("Fighter");
            e.setTag("Enemy");
            e.transform().setPosition(
                {static_cast<float>(i % 20) * 30.f - 285.f, 10.f + 12.f * static_cast<float>(i / 20), 70.f});
        }
        fire();
    }
    void fire() {
        World& w = game.world();
        for (Entity e : missiles)
            w.remove(e);
        missiles.clear();
        for (int i = 0; i < kMissiles; ++i) {
            const Entity e = w.createEntity("GuidedMissile(Clone)");
            e.setTag("missile");
            e.transform().setPosition(
                {static_cast<float>(i % 40) * 15.f - 292.f, 10.f + static_cast<float>(i / 40) * 6.f, 0.f});
            auto& body = e.addComponent<RigidBody>();
            body.useGravity = false;
            body.mass = 0.1f;
            e.addComponent<SphereCollider>().radius = 0.2f;
            e.addComponent<game::DamageShoot>();
            if (!movers) {
                e.addComponent<Driven>();
            } else if (i % 2 == 0) {
                setUp(e.addComponent<game::MoverGuideMissile>());
            } else {
                auto& m = e.addComponent<game::MoverMYMissile>();
                setUp(m);
                m.Seeker = true;
            }
            missiles.push_back(e);
        }
        w.frames(2);
        frame = 0;
    }
    template <class Mover>
    static void setUp(Mover& m) {
        m.Speed = 1000.f;
        m.SpeedMax = 1500.f;
        m.SpeedMult = 100.f;
        m.Noise = Vec3{1.f};
        m.LifeTime = 1e6f; // the salvo is fired again first
    }
    void step() {
        World& w = game.world();
        const float t = static_cast<float>(w.time().time());
        hero.transform().setPosition({300.f * std::sin(t), 40.f, 3000.f}); // weaving
        w.frame(kHeadlessFrameNs);
    }
};

void runSalvo(benchmark::State& state, bool movers) {
    Salvo salvo(movers);
    for (auto _ : state) {
        if (++salvo.frame >= kFlightFrames) {
            state.PauseTiming();
            salvo.fire();
            state.ResumeTiming();
        }
        salvo.step();
    }
    state.SetItemsProcessed(state.iterations() * kMissiles);
}

void missilesEngine(benchmark::State& state) {
    runSalvo(state, true);
}
void missilesBaseline(benchmark::State& state) {
    runSalvo(state, false);
}

// --- 30 rounds alive, spawned and removed from their templates -----------------------------------

constexpr int kFireEvery = 7; // frames; with their lives about 30 rounds are in the air at once

// A gunner firing the shipped rounds in turn into open sky: each flies out its life, detonates and
// leaves its effect, which removes itself.
void roundsAllocations(benchmark::State& state) {
    Game game;
    World& w = game.world();
    const TemplateRef kinds[] = {{"Bullet"}, {"Rocket"}, {"GuidedMissile"}};
    const Entity gunner = w.createEntity("Gunner");
    gunner.transform().setPosition({0.f, 50.f, 0.f});
    int fired = 0, frame = 0;
    const auto step = [&] {
        if (frame++ % kFireEvery == 0) {
            const float yaw = static_cast<float>(fired) * 37.f;
            const Entity round = w.scenes().spawn(kinds[fired % 3], gunner.transform().position(),
                                                  fromEuler({-10.f, yaw, 0.f}));
            if (auto* shoot = round.getComponent<game::DamageShoot>()) shoot->owner = gunner;
            ++fired;
        }
        w.frame(kHeadlessFrameNs);
    };
    for (int i = 0; i < 600; ++i) // warm-up: every pool and list reaches the size it needs
        step();
    bench::traceAllocations(true);
    std::uint64_t allocations = 0;
    std::int64_t frames = 0;
    double alive = 0.0;
    std::vector<Entity> rounds;
    for (auto _ : state) {
        const std::uint64_t before = bench::allocationCount();
        step();
        allocations += bench::allocationCount() - before;
        ++frames;
        state.PauseTiming();
        w.findAllWithTag("bullet", rounds);
        alive += static_cast<double>(rounds.size());
        w.findAllWithTag("missile", rounds);
        alive += static_cast<double>(rounds.size());
        state.ResumeTiming();
    }
    bench::traceAllocations(false);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
    state.counters["rounds_alive"] = alive / static_cast<double>(frames);
}

// --- soldiers chasing and firing at the hero ----------------------------------------------------

constexpr int kSoldierWarmUp = 300;
constexpr int kSoldierFrames = 1200; // 20 game-seconds of chasing and firing

// The gameplay scene of the last level with `count` soldiers in rings around the hero, who is made
// to outlast any amount of fire through its health, so every frame of the run is one of play.
struct Barracks {
    Game game;
    Entity hero;
    explicit Barracks(int count) {
        World& w = game.world();
        game.loadLevel(4);
        hero = game::SpawnPrefabs::currentPlayer;
        const Vec3 at = hero.transform().position();
        for (int i = 0; i < count; ++i) {
            const float angle = static_cast<float>(i) * 2.39996f;
            const float radius = 12.f + 0.2f * static_cast<float>(i);
            const Vec3 p = at + Vec3(std::cos(angle) * radius, 0.f, std::sin(angle) * radius);
            w.scenes().spawn(TemplateRef{"PatrolBot"}, p, Quat(1.f, 0.f, 0.f, 0.f));
        }
    }
    int firing() {
        std::vector<Entity> rounds;
        game.world().findAllWithTag("bullet", rounds);
        return static_cast<int>(rounds.size());
    }
};

void runSoldiers(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double allocations = 0.0, rounds = 0.0;
    std::int64_t frames = 0;
    double heroDeaths = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto barracks = std::make_unique<Barracks>(count);
        HeadlessGame::keepHeroAlive();
        barracks->game.world().frames(kSoldierWarmUp);
        bench::traceAllocations(true);
        const std::uint64_t before = bench::allocationCount();
        state.ResumeTiming();
        for (int i = 0; i < kSoldierFrames; ++i)
            barracks->game.world().frame(kHeadlessFrameNs);
        state.PauseTiming();
        bench::traceAllocations(false);
        allocations += static_cast<double>(bench::allocationCount() - before);
        rounds += barracks->firing();
        frames += kSoldierFrames;
        if (game::GameManager::Instance().isLost()) ++heroDeaths;
        barracks.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(frames);
    state.counters["allocs_per_frame"] = frames ? allocations / static_cast<double>(frames) : 0.0;
    state.counters["rounds_in_air"] = rounds / static_cast<double>(state.iterations());
    state.counters["hero_deaths"] = heroDeaths;
}

void printPerUnit(const bench::RatioReporter& r) {
    std::printf("\n%-52s %10s %12s\n", "per unit", "measured", "limit");
    const double steered = r.cpuTime("Missiles200/engine"), flying = r.cpuTime("Missiles200/baseline");
    if (steered > 0.0 && flying > 0.0) {
        const double each = (steered - flying) / 1e3 / kMissiles;
        std::printf("%-52s %8.3f us <= %7.2f %s\n", "a homing missile's mover, per frame", each, 0.3,
                    each <= 0.3 ? "ok" : "MISSED");
        std::printf("%-52s %8.3f us %12s\n", "a homing missile in flight with its body, per frame",
                    steered / 1e3 / kMissiles, "(report)");
    }
    for (const int n : {10, 40, 160}) {
        const double ns = r.cpuTime("Soldiers/" + std::to_string(n));
        if (ns <= 0.0) continue;
        const double us = ns / 1e3 / kSoldierFrames;
        std::printf("%-52s %8.2f us %9.0fx real time\n",
                    ("frame with " + std::to_string(n) + " soldiers").c_str(), us, kFrameSeconds * 1e6 / us);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("Explosion2000/baseline", explosionBaseline);
    benchmark::RegisterBenchmark("Explosion2000/engine", explosionEngine);
    benchmark::RegisterBenchmark("Missiles200/baseline", missilesBaseline);
    benchmark::RegisterBenchmark("Missiles200/engine", missilesEngine);
    benchmark::RegisterBenchmark("RoundsAlive30", roundsAllocations)->Iterations(600);
    for (const int n : {10, 40, 160})
        benchmark::RegisterBenchmark("Soldiers", runSoldiers)->Arg(n)->Iterations(1);

    // Each side repeated and the medians compared.
    if (!bench::initialize(argc, argv, {.repetitions = 5, .aggregatesOnly = true})) return 1;
    bench::RatioReporter reporter(
        {
            {"explosion among 2,000 shapes / its overlap query", "Explosion2000/engine",
             "Explosion2000/baseline", 2.0},
            {"200 missiles steered / driven by hand", "Missiles200/engine", "Missiles200/baseline"},
            {"frame, 160 soldiers / 40 soldiers", "Soldiers/160", "Soldiers/40", 4.4},
        },
        {
            {"heap allocations a frame, 30 rounds alive", "RoundsAlive30", "allocs_per_frame", 0.0},
            {"heap allocations a frame, 160 soldiers", "Soldiers/160", "allocs_per_frame", 0.0},
            {"levels lost during the 160-soldier run", "Soldiers/160", "hero_deaths", 0.0},
        });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printPerUnit(reporter);
    benchmark::Shutdown();
    return 0;
}
