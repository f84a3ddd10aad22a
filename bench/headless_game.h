// A world with every component class, the shipped content and the engine systems, as the headless game
// runs it: what the game, combat and render benches measure.
#pragma once

#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/reflect/registry.h"
#include "engine/scene/content.h"

#include <functional>
#include <memory>
#include <string>

namespace game {
class GameSystems;
}

class HeadlessGame {
public:
    // `registerMore` adds a bench's own classes; with `navCache`, navigation meshes are cached in that
    // directory (loaded when their geometry comes again). One at a time: the game keeps statics.
    explicit HeadlessGame(const std::function<void(engine::ClassRegistry&)>& registerMore = {},
                          const std::string& navCache = {});
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    engine::World& world() { return *m_world; }
    game::GameSystems& systems() { return *m_systems; }
    engine::Content& content() { return m_content; }

    // Loads the gameplay scene at `level` and dismisses the briefing, so the next frame is one of play.
    // Returns the load's milliseconds (scene and navigation mesh).
    double loadLevel(int level);
    // The hero outlasts any amount of fire, so every frame of a run is one of play.
    static void keepHeroAlive();

private:
    engine::ClassRegistry m_registry;
    engine::Content m_content;
    engine::NullLog m_log;
    engine::MemoryPreferenceStore m_prefs;
    std::unique_ptr<engine::World> m_world;
    std::unique_ptr<game::GameSystems> m_systems;
};
