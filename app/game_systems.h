// The engine systems a game world runs with: physics, navigation, audio, UI and the ad service. Each
// attaches itself to the world on construction and leaves it on destruction, before the world goes.
#pragma once

#include "engine/audio/audio_system.h"
#include "engine/navigation/navigation_world.h"
#include "engine/physics/physics_world.h"
#include "engine/ui/gui_system.h"
#include "kits/ads/ad_service.h"

namespace game {

class GameSystems {
public:
    explicit GameSystems(engine::World& world)
        : physics(world), navigation(world), audio(world), gui(world), ads(world) {}

    engine::PhysicsWorld physics;
    engine::NavigationWorld navigation;
    engine::AudioSystem audio;
    engine::GuiSystem gui;
    engine::AdService ads;
};

} // namespace game
