// Scene queries through Bullet's broadphase against brute force over every shape with the same
// narrowphase, and the physics step awake and settled, with its heap allocations.
#include "city.h"
#include "heap_count.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>

using namespace engine;

namespace physbench {
namespace {

constexpr int kQueries = 256;
constexpr float kRayLength = 150.f;
constexpr float kTouch = 1e-3f; // the engine's overlap tolerance

struct QueryCity {
    Scene scene;
    std::vector<Ray> rays;
    std::vector<std::pair<Vec3, float>> spheres;
};

QueryCity& queryCity(int shapes) {
    static std::map<int, std::unique_ptr<QueryCity>> cache;
    auto& slot = cache[shapes];
    if (slot) return *slot;
    slot = std::make_unique<QueryCity>();
    fillQueryCity(slot->scene, shapes, 1234u);
    for (int i = 0; i < 4; ++i) // as in play: the buildings have joined Bullet's tree of resting objects
        slot->scene.physics->physicsStep(0.02f);
    const float side = queryCitySide(shapes);
    std::mt19937 rng(99u);
    std::uniform_real_distribution<float> across(0.f, side), up(1.5f, 30.f), yaw(0.f, 360.f),
        pitch(-30.f, 5.f), radius(5.f, 20.f);
    for (int i = 0; i < kQueries; ++i) {
        const Vec3 dir = fromEuler({pitch(rng), yaw(rng), 0.f}) * kForward;
        slot->rays.push_back({{across(rng), up(rng), across(rng)}, dir});
        slot->spheres.emplace_back(Vec3(across(rng), up(rng) * 0.3f, across(rng)), radius(rng));
    }
    return *slot;
}

// Every shape in turn, as anyone would write it: its bounding box (the one the world keeps) first, then
// Bullet's ray test of the shape, the narrowphase the engine's ray casts use.
Collider* bruteRay(PhysicsWorld& physics, const Ray& ray) {
    btCollisionWorld& bw = physics.bullet();
    const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
    const Vec3 end = ray.at(kRayLength);
    const btVector3 to(end.x, end.y, end.z);
    const btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; // as the engine's ray casts
    const btCollisionObjectArray& objects = bw.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        const btBroadphaseProxy* box = objects[i]->getBroadphaseHandle();
        btScalar along = 1.f;
        btVector3 normal;
        if (!btRayAabb(from, to, box->m_aabbMin, box->m_aabbMax, along, normal)) continue;
        btCollisionWorld::rayTestSingle(fromT, toT, objects[i], objects[i]->getCollisionShape(),
                                        objects[i]->getWorldTransform(), cb);
    }
    return cb.hasHit() ? physics.colliderOf(*cb.m_collisionObject, -1) : nullptr;
}

// Bullet's own query through its broadphase, as the engine's ray casts were made before.
Collider* bulletRay(PhysicsWorld& physics, const Ray& ray) {
    const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
    const Vec3 end = ray.at(kRayLength);
    const btVector3 to(end.x, end.y, end.z);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    physics.bullet().rayTest(from, to, cb);
    return cb.hasHit() ? physics.colliderOf(*cb.m_collisionObject, -1) : nullptr;
}

Collider* oursRay(PhysicsWorld& physics, const Ray& ray) {
    const auto hit = physics.raycast(ray.origin, ray.direction, kRayLength);
    return hit ? hit->collider : nullptr;
}

struct Collect final : btCollisionWorld::ContactResultCallback {
    Collect() { m_closestDistanceThreshold = kTouch; }
    btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        if (p.getDistance() <= kTouch) hit = b->getCollisionObject();
        return 0.f;
    }
    const btCollisionObject* hit = nullptr;
};

// Every shape in turn: the sphere's box against the shape's, then Bullet's contact test of the pair.
void bruteOverlap(PhysicsWorld& physics, const Vec3& centre, float radius, std::vector<Collider*>& out) {
    out.clear();
    btCollisionWorld& bw = physics.bullet();
    btSphereShape shape(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(
        btTransform(btQuaternion::getIdentity(), btVector3(centre.x, centre.y, centre.z)));
    const btVector3 reach(radius + kTouch, radius + kTouch, radius + kTouch);
    const btVector3 lo = probe.getWorldTransform().getOrigin() - reach;
    const btVector3 hi = probe.getWorldTransform().getOrigin() + reach;
    const btCollisionObjectArray& objects = bw.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        const btBroadphaseProxy* box = objects[i]->getBroadphaseHandle();
        if (!TestAabbAgainstAabb2(lo, hi, box->m_aabbMin, box->m_aabbMax)) continue;
        Collect cb;
        bw.contactPairTest(&probe, objects[i], cb);
        if (cb.hit) out.push_back(physics.colliderOf(*cb.hit, -1));
    }
}

bool sameHits(QueryCity& city, bool rays) {
    PhysicsWorld& physics = *city.scene.physics;
    std::vector<Collider*> a, b;
    for (int i = 0; i < kQueries; ++i) {
        if (rays) {
            if (bruteRay(physics, city.rays[i]) != oursRay(physics, city.rays[i])) return false;
            continue;
        }
        bruteOverlap(physics, city.spheres[i].first, city.spheres[i].second, a);
        physics.overlapSphere(city.spheres[i].first, city.spheres[i].second, kAllLayers, b);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        if (a != b) return false;
    }
    return true;
}

enum class Way { Brute, Bullet, Ours };

void rayBench(benchmark::State& state, int shapes, Way way) {
    QueryCity& city = queryCity(shapes);
    if (!sameHits(city, true))
        return state.SkipWithError("ray hits differ between brute force and broadphase");
    PhysicsWorld& physics = *city.scene.physics;
    std::size_t i = 0;
    for (auto _ : state) {
        const Ray& ray = city.rays[i++ % kQueries];
        benchmark::DoNotOptimize(way == Way::Brute    ? bruteRay(physics, ray)
                                 : way == Way::Bullet ? bulletRay(physics, ray)
                                                      : oursRay(physics, ray));
    }
}

void overlapBench(benchmark::State& state, int shapes, bool brute) {
    QueryCity& city = queryCity(shapes);
    if (!sameHits(city, false))
        return state.SkipWithError("overlap sets differ between brute force and broadphase");
    PhysicsWorld& physics = *city.scene.physics;
    std::vector<Collider*> out;
    out.reserve(1024);
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [centre, radius] = city.spheres[i++ % kQueries];
        if (brute)
            bruteOverlap(physics, centre, radius, out);
        else
            physics.overlapSphere(centre, radius, kAllLayers, out);
        benchmark::DoNotOptimize(out.data());
    }
}

// Two-box stacks on the ground, spread out; awake ones are kept from sleeping.
struct Pile {
    Scene scene;
    std::vector<RigidBody*> bodies;
};

// `statics` buildings stand in rows beside the pile, touching nothing that moves.
std::unique_ptr<Pile> makePile(int bodies, bool awake, int statics = 0) {
    auto pile = std::make_unique<Pile>();
    World& w = *pile->scene.world;
    PhysicsWorld& physics = *pile->scene.physics;
    w.createEntity("ground").addComponent<PlaneCollider>().size = {1000.f, 1000.f};
    for (int i = 0; i < statics; ++i) {
        Entity e = w.createEntity("building");
        e.transform().setPosition(
            {100.f + static_cast<float>(i % 100) * 8.f, 5.f, -400.f + static_cast<float>(i / 100) * 8.f});
        e.addComponent<BoxCollider>().size = {4.f, 10.f, 4.f};
    }
    const int columns = bodies / 2;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(columns))));
    for (int i = 0; i < bodies; ++i) {
        const int column = i / 2;
        Entity e = w.createEntity("crate");
        e.transform().setPosition({static_cast<float>(column % side) * 1.5f,
                                   0.5f + static_cast<float>(i % 2) * 1.02f,
                                   static_cast<float>(column / side) * 1.5f});
        e.addComponent<BoxCollider>();
        pile->bodies.push_back(&e.addComponent<RigidBody>());
    }
    for (int i = 0; i < 250; ++i)
        physics.physicsStep(0.02f); // settle: 5 s
    if (awake) {
        btCollisionObjectArray& objects = physics.bullet().getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i)
            if (btRigidBody* r = btRigidBody::upcast(objects[i]); r && r->getInvMass() > 0.f)
                r->forceActivationState(DISABLE_DEACTIVATION);
        for (int i = 0; i < 50; ++i)
            physics.physicsStep(0.02f);
    }
    return pile;
}

void stepBench(benchmark::State& state, int bodies, bool awake, int statics) {
    const auto pile = makePile(bodies, awake, statics);
    PhysicsWorld& physics = *pile->scene.physics;
    int sleeping = 0;
    for (RigidBody* rb : pile->bodies)
        sleeping += rb->isSleeping();
    const std::uint64_t before = heapAllocations();
    for (auto _ : state)
        physics.physicsStep(0.02f);
    const double allocations = static_cast<double>(heapAllocations() - before);
    state.counters["allocs_per_step"] = allocations / static_cast<double>(state.iterations());
    state.counters["asleep"] = static_cast<double>(sleeping) / static_cast<double>(bodies);
    state.counters["contacts"] = static_cast<double>(physics.contactCount());
}

// The sync before a step alone, nothing placed since the last: what resting shapes cost each tick.
void syncBench(benchmark::State& state, int statics) {
    const auto pile = makePile(200, true, statics);
    PhysicsWorld& physics = *pile->scene.physics;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        physics.syncTransforms();
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double shapes = static_cast<double>(statics + 201); // and the ground and the crates
    state.counters["ns_per_shape"] = ns / static_cast<double>(state.iterations()) / shapes;
}

const bool kRegistered = [] {
    for (const int n : {100, 2000, 10000}) {
        for (const auto& [way, label] : {std::pair{Way::Brute, "brute/"}, std::pair{Way::Bullet, "bullet/"},
                                         std::pair{Way::Ours, "ours/"}}) {
            const std::string name = std::string("ray/") + label + std::to_string(n);
            benchmark::RegisterBenchmark(name.c_str(), rayBench, n, way)->Unit(benchmark::kMicrosecond);
        }
        for (const bool brute : {true, false}) {
            const std::string name =
                std::string("overlap/") + (brute ? "brute/" : "ours/") + std::to_string(n);
            benchmark::RegisterBenchmark(name.c_str(), overlapBench, n, brute)->Unit(benchmark::kMicrosecond);
        }
    }
    // The 2,000-body pile outgrows a core's own cache and shares the rest with the machine's other
    // work: half a second of its steps varied by a third from run to run (the 500-body pile by a
    // twentieth), and the median of five such runs moved the 2,000 / 500 ratio from 3.8 to 4.9. Each
    // step figure is the median of five runs of two seconds, each on a pile of its own.
    constexpr double kStepSeconds = 2.0;
    for (const int n : {500, 2000})
        for (const bool awake : {true, false}) {
            const std::string name =
                std::string("step/") + (awake ? "awake/" : "settled/") + std::to_string(n);
            benchmark::RegisterBenchmark(name.c_str(), stepBench, n, awake, 0)
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(kStepSeconds)
                ->Repetitions(5);
        }
    // Buildings that never move must cost the step (nearly) nothing, however many there are.
    for (const int statics : {0, 10000})
        benchmark::RegisterBenchmark(("step/statics/" + std::to_string(statics)).c_str(), stepBench, 200,
                                     true, statics)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5);
    for (const int statics : {0, 10000})
        benchmark::RegisterBenchmark(("sync/statics/" + std::to_string(statics)).c_str(), syncBench, statics)
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
} // namespace physbench
