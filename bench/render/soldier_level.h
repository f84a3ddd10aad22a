// The gameplay scene as the headless game runs it (game components, physics, navigation), at one level
// with extra soldiers spawned in rings round the hero, for what they cost the window renderer.
#pragma once

#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/reflect/registry.h"
#include "engine/scene/content.h"

#include <memory>

namespace game {
class GameSystems;
}

class SoldierLevel {
public:
    explicit SoldierLevel(int level); // one at a time: the game keeps its current level and hero in statics
    // In rings round the hero, most of them in its camera's view; then a few frames so they start moving.
    void spawnSoldiers(int count);
    ~SoldierLevel();
    engine::World& world() { return *m_world; }

private:
    engine::ClassRegistry m_registry;
    engine::Content m_content;
    engine::NullLog m_log;
    engine::MemoryPreferenceStore m_prefs;
    std::unique_ptr<engine::World> m_world;
    std::unique_ptr<game::GameSystems> m_systems;
};
