/*
 * Drives particle effects, render views and fog through a real test world and checks what they
 * hold afterwards. The fixture registers the render components before it makes the world, and each
 * test then sets up entities, steps frames of a tenth of a second and reads particle counts, draw
 * lists or log lines. Since time moves in fixed steps, expected counts follow from rate times
 * elapsed time. Fog needs no world and is checked as a plain function of distance.
 */
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/particle_system.h"
#include "engine/render/particles.h"
#include "engine/render/register.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_view.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// With the fixture's rate of 10 particles a second, one such frame emits one particle, so frame
// counts and particle counts match.
constexpr std::int64_t kTenthNs = kNsPerSecond / 10;

class RenderModel : public ::testing::Test {
protected:
    void SetUp() override {
        registerRenderComponents(t.registry);
        world = &t.make();
    }
    // Returns a running effect. The entity stays inactive while the component is added and its
    // fields are set, so the system becomes active with this rate and lifetime already in place.
    // The reference belongs to the world's component, so it is of use only while that entity
    // lives.
    ParticleSystem& effect() {
        Entity e = world->createEntity("exhaust");
        e.setActive(false);
        ParticleSystem& p = e.addComponent<ParticleSystem>();
        p.rate = 10.f;
        p.lifetime = 2.f;
        e.setActive(true);
        return p;
    }
    test::TestWorld t;
    World* world = nullptr;
};

struct EmissionCase {
    bool emissionEnabled;
    bool playing;
    std::size_t expected; // after half a second
};

class Emission : public RenderModel, public ::testing::WithParamInterface<EmissionCase> {};

// Five frames make half a second, and 10 particles a second give 5. With either switch off the
// count must stay at 0. The system is already active when the case is applied, so both switches
// are tested on a live effect.
TEST_P(Emission, NeedsBothPlayingAndTheSwitchOn) {
    ParticleSystem& p = effect();
    p.emissionEnabled = GetParam().emissionEnabled;
    if (!GetParam().playing) p.stop();
    world->frames(5, kTenthNs);
    EXPECT_EQ(p.particleCount(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Switches, Emission,
                         ::testing::Values(EmissionCase{true, true, 5}, EmissionCase{false, true, 0},
                                           EmissionCase{true, false, 0}));

// Ten particles are born in the first second. At 2 s all of them still live, and by 3.1 s even the
// last, born near 1 s, has passed its 2 s lifetime. The system still counts as playing, because
// switching emission off is not a stop.
TEST_F(RenderModel, SwitchingEmissionOffLetsParticlesLiveOut) {
    ParticleSystem& p = effect();
    world->frames(10, kTenthNs);
    EXPECT_EQ(p.particleCount(), 10u);
    p.EnableEmission(false);
    world->frames(10, kTenthNs);
    EXPECT_EQ(p.particleCount(), 10u) << "none has reached its 2 s lifetime yet";
    world->frames(11, kTenthNs);
    EXPECT_EQ(p.particleCount(), 0u);
    EXPECT_TRUE(p.isPlaying());
    world->time().setTimeScale(0.f);
    p.EnableEmission(true);
    world->frames(10, kTenthNs);
    EXPECT_EQ(p.particleCount(), 0u) << "time scale 0 stops emission too";
}

TEST_F(RenderModel, SameSeedGivesTheSameParticles) {
    // Each run gets its own world, reseeded before the emitter exists so that every random draw
    // comes from the given seed. The particles are copied out because that world is destroyed when
    // the lambda returns.
    auto run = [](std::uint64_t seed) {
        test::TestWorld w;
        registerRenderComponents(w.registry);
        World& other = w.make();
        other.services().random.reseed(seed);
        Entity e = other.createEntity("smoke");
        e.addComponent<ParticleEmitter>().minEmission = 5.f;
        other.frames(20, kTenthNs);
        const auto live = e.getComponent<ParticleEmitter>()->particles().live();
        return std::vector<Particle>(live.begin(), live.end());
    };
    const std::vector<Particle> a = run(7);
    const std::vector<Particle> b = run(7);
    ASSERT_FALSE(a.empty());
    // Must stop the test on a mismatch, as the loop below indexes both vectors by the size of the
    // first.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i].position, b[i].position);
}

// Four renderers are made, but one sits on an inactive entity and one is itself disabled, which
// leaves the crate and the hero, in that order.
TEST_F(RenderModel, ViewHoldsOnlyActiveEnabledRenderersWithSizedWorldMatrices) {
    Entity crate = world->createEntity("crate");
    crate.transform().setPosition({1.f, 2.f, 3.f});
    crate.addComponent<MeshRenderer>().size = {2.f, 1.f, 1.f};
    Entity hidden = world->createEntity("hidden");
    hidden.addComponent<MeshRenderer>();
    hidden.setActive(false);
    world->createEntity("off").addComponent<MeshRenderer>().setEnabled(false);
    Entity hero = world->createEntity("hero");
    SkinnedMeshRenderer& body = hero.addComponent<SkinnedMeshRenderer>();
    body.materials = {{"skin"}, {"armour"}};

    RenderView view;
    view.collect(*world);
    ASSERT_EQ(view.meshes.size(), 2u);
    const MeshDraw& box = view.meshes[0];
    EXPECT_EQ(box.entity, crate.id());
    // The size scales the mesh before the position moves it: local x 0.5 times 2 is 1, plus the
    // crate's 1 gives 2, while y and z stay at the crate's 2 and 3.
    EXPECT_EQ(Vec3(box.world * Vec4(0.5f, 0.f, 0.f, 1.f)), Vec3(2.f, 2.f, 3.f));

    body.SetAllMaterials("invisible");
    // Collecting again into the same view must replace the old draws. Were they appended to, index
    // 1 would still be the hero with its old material "armour".
    view.collect(*world);
    ASSERT_EQ(view.meshes[1].materials.size(), 2u);
    EXPECT_EQ(view.meshes[1].materials[1].name, "invisible");
}

struct FogCase {
    FogMode mode;
    float distance;
    float expected;
};

class Fog : public ::testing::TestWithParam<FogCase> {};

// Linear fog is the share of the way from 10 to 110: distance 60 gives 50 / 100 = 0.5, while 5 and
// 500 are held to 0 and 1. At distance 10 the density 0.1 makes the exponent 1, and 1 squared is
// 1, so both exponential modes give 1 - 1/e = 0.63212.
TEST_P(Fog, AmountGrowsWithDistance) {
    RenderSettings s;
    s.fog = true;
    s.fogMode = GetParam().mode;
    s.fogStartDistance = 10.f;
    s.fogEndDistance = 110.f;
    s.fogDensity = 0.1f;
    EXPECT_NEAR(s.fogAmount(GetParam().distance), GetParam().expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Modes, Fog,
                         ::testing::Values(FogCase{FogMode::Linear, 5.f, 0.f},
                                           FogCase{FogMode::Linear, 60.f, 0.5f},
                                           FogCase{FogMode::Linear, 500.f, 1.f},
                                           FogCase{FogMode::Exponential, 10.f, 0.63212f},
                                           FogCase{FogMode::ExponentialSquared, 10.f, 0.63212f}));

// The particle store's region has room for every effect a level shows; emitters past it still get
// their buffers, from the heap, and the first of them says so, naming itself.
TEST_F(RenderModel, EmittersPastTheParticleStoresRoomStillEmitAndTheFirstIsNamed) {
    // Counts the log lines about the store, so it serves both as the loop's stop signal and as the
    // check that the message comes once.
    const auto storeFull = [&] {
        int lines = 0;
        for (const std::string& line : t.log.lines())
            lines += line.find("the particle store's") != std::string::npos;
        return lines;
    };
    std::vector<Entity> emitters;
    // Each the largest an emitter may be: a few fill the store, however much earlier tests left in use.
    const std::size_t most = particleStoreUse().regionBytes / (sizeof(Particle) * kMaxParticles) + 2;
    for (std::size_t i = 0; i < most + 2 && storeFull() == 0; ++i) {
        Entity e = world->createEntity("flare" + std::to_string(i));
        e.setActive(false);
        ParticleSystem& p = e.addComponent<ParticleSystem>();
        p.maxParticles = kMaxParticles;
        p.rate = 100.f;
        e.setActive(true);
        emitters.push_back(e);
    }
    ASSERT_EQ(storeFull(), 1) << "filled with " << emitters.size() << " emitters and nothing said";
    // The loop ends right after the emitter that set off the message, so the last one added is the
    // one the line must name.
    const std::string named = "/flare" + std::to_string(emitters.size() - 1) + ": ParticleSystem:";
    EXPECT_TRUE(t.log.lines().back().starts_with(named)) << t.log.lines().back();
    Entity more = world->createEntity("flare_more");
    ParticleSystem& last = more.addComponent<ParticleSystem>();
    last.maxParticles = kMaxParticles;
    last.rate = 100.f;
    world->frames(5, kTenthNs);
    EXPECT_EQ(storeFull(), 1) << "said once";
    // Five frames of 0.1 s at 100 a second give 50, both here and for the emitter that was named.
    EXPECT_EQ(last.particleCount(), 50u) << "an emitter past the store's room emits as any other";
    EXPECT_EQ(emitters.back().getComponent<ParticleSystem>()->particleCount(), 50u);
}

} // namespace
