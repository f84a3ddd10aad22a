/*
 * Fills a scene with one of two cities, both repeatable from their seed. The query city sets one
 * shape in each cell of a square grid, so its side grows with the root of the count and its
 * density stays the same. The block city lays four buildings in each block on a ground plane, and
 * streetPoint relies on that same layout to pick points clear of them.
 */
#include "city.h"

#include "engine/navigation/register.h"
#include "engine/physics/collider.h"
#include "engine/physics/register.h"

#include <cmath>
#include <random>

using namespace engine;

namespace physbench {

namespace {
// Buildings are at most 10 m wide, so neighbours stay at least 2 m apart.
constexpr float kQueryCell = 12.f;
constexpr float kBlockPitch = 60.f; // 45 m of buildings, 15 m of street
constexpr float kStreet = 15.f;

Entity staticBox(World& w, const Vec3& position, const Vec3& size) {
    Entity e = w.createEntity("building");
    e.transform().setPosition(position);
    e.addComponent<BoxCollider>().size = size;
    return e;
}
} // namespace

Scene::Scene() {
    registerPhysicsComponents(registry);
    registerNavigationComponents(registry);
    world = std::make_unique<World>(registry);
    // Navigation stays null here; the benches that need it create it once the city is filled.
    physics = std::make_unique<PhysicsWorld>(*world);
}

Scene::~Scene() {
    navigation.reset();
    physics.reset();
}

float queryCitySide(int shapes) {
    // 2000 shapes need 45 columns, so 540 m. The grid in fillQueryCity must use the same rounding,
    // or queries would miss part of the city.
    return std::ceil(std::sqrt(static_cast<float>(shapes))) * kQueryCell;
}

void fillQueryCity(Scene& scene, int shapes, unsigned seed) {
    World& w = *scene.world;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> footprint(4.f, 10.f), height(6.f, 60.f), radius(0.3f, 1.f);
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(shapes))));
    for (int i = 0; i < shapes; ++i) {
        const Vec3 base(static_cast<float>(i % side) * kQueryCell, 0.f,
                        static_cast<float>(i / side) * kQueryCell);
        // The kind follows from the index alone: 2000 shapes give 1400 buildings, 400 spheres and
        // 200 capsules.
        switch (i % 10) {
        case 7:
        case 8: {
            const float r = radius(rng);
            Entity e = w.createEntity("prop");
            e.transform().setPosition(base + Vec3(5.5f, r, 5.5f));
            e.addComponent<SphereCollider>().radius = r;
            break;
        }
        case 9: {
            Entity e = w.createEntity("lamp");
            e.transform().setPosition(base + Vec3(-5.5f, 1.5f, 5.5f));
            e.addComponent<CapsuleCollider>().radius = 0.3f;
            break;
        }
        default: {
            const Vec3 size(footprint(rng), height(rng), footprint(rng));
            staticBox(w, base + Vec3(0.f, size.y * 0.5f, 0.f), size);
        }
        }
    }
    scene.physics->syncTransforms();
}

void fillBlockCity(Scene& scene, float size, unsigned seed) {
    World& w = *scene.world;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> height(8.f, 50.f), shrink(0.f, 4.f);
    Entity ground = w.createEntity("ground");
    ground.transform().setPosition({size * 0.5f, 0.f, size * 0.5f});
    ground.addComponent<PlaneCollider>().size = {size, size};
    // 420 m gives 7 blocks a side; a remainder under 60 m stays bare ground.
    const int blocks = static_cast<int>(size / kBlockPitch);
    const float lot = (kBlockPitch - kStreet) * 0.5f; // two by two buildings per block
    for (int bz = 0; bz < blocks; ++bz)
        for (int bx = 0; bx < blocks; ++bx)
            for (int k = 0; k < 4; ++k) {
                // The street takes the first 15 m of each block, on both axes. In the first block
                // the building centres lie at 26.25 and 48.75 m.
                const float x =
                    static_cast<float>(bx) * kBlockPitch + kStreet + (static_cast<float>(k % 2) + 0.5f) * lot;
                const float z =
                    static_cast<float>(bz) * kBlockPitch + kStreet + (static_cast<float>(k / 2) + 0.5f) * lot;
                const float h = height(rng);
                // Between 17.5 and 21.5 m, so two buildings of a block are at least 1 m apart.
                const float s = lot - 1.f - shrink(rng);
                staticBox(w, {x, h * 0.5f, z}, {s, h, s});
            }
}

Vec3 streetPoint(float size, unsigned& state) {
    // Each call seeds from the next state, so the same starting value repeats the same series of
    // points.
    std::mt19937 rng(state++);
    std::uniform_real_distribution<float> along(1.f, size - 1.f), across(2.f, kStreet - 2.f);
    // Needs a size of at least one block (60 m), or the range would be empty.
    std::uniform_int_distribution<int> line(0, static_cast<int>(size / kBlockPitch) - 1);
    const float street = static_cast<float>(line(rng)) * kBlockPitch + across(rng);
    return (rng() & 1) ? Vec3(street, 0.f, along(rng)) : Vec3(along(rng), 0.f, street);
}

} // namespace physbench
