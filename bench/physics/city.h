// City-like test scenes for the benchmarks: a street grid of buildings with props, built from the
// engine's components with a fixed seed so every run measures the same world.
#pragma once

#include "engine/core/world.h"
#include "engine/navigation/navigation_world.h"
#include "engine/physics/physics_world.h"
#include "engine/reflect/registry.h"

#include <memory>
#include <vector>

namespace physbench {

struct Scene {
    engine::ClassRegistry registry;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::PhysicsWorld> physics;
    std::unique_ptr<engine::NavigationWorld> navigation;
    Scene();
    ~Scene();
};

// `shapes` static shapes, seven in ten buildings, the rest street props, at constant density.
void fillQueryCity(Scene& scene, int shapes, unsigned seed);
float queryCitySide(int shapes);

// Ground of side `size` metres cut into blocks of buildings by 15 m streets.
void fillBlockCity(Scene& scene, float size, unsigned seed);
// A point in a street of the block city.
engine::Vec3 streetPoint(float size, unsigned& state);

} // namespace physbench
