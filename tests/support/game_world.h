// The whole game in a test: every component class, the shipped content, physics, navigation, audio, UI
// and the ad service, with the game's statics as a new process has them.
#pragma once

#include "app/game_systems.h"
#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/reflect/registry.h"
#include "engine/scene/content.h"

#include <memory>
#include <string>

namespace test {

class GameWorld {
public:
    explicit GameWorld(engine::PreferenceStore* prefs = nullptr);
    ~GameWorld();

    engine::World& world() { return *m_world; }
    engine::AdService& ads() { return m_systems->ads; }
    engine::GuiSystem& gui() { return m_systems->gui; }
    game::GameSystems& systems() { return *m_systems; }
    engine::AudioSystem& audio() { return m_systems->audio; }
    engine::CaptureLog& log() { return m_log; }
    engine::MemoryPreferenceStore& memoryPrefs() { return m_memoryPrefs; }

    // Loads a scene of the build list by name; fails the test on data problems.
    void load(const std::string& scene);
    engine::Entity find(const std::string& path) const;
    // Clicks a UI button by path; fails the test when it does not take the click.
    void click(const std::string& path);
    // A finger down for a frame and up for the next, at a point of the world as the main camera shows it
    // (read as the tap goes down: the camera follows the hero).
    void tapAt(const engine::Vec3& world);

private:
    engine::ClassRegistry m_registry;
    engine::Content m_content;
    engine::CaptureLog m_log;
    engine::MemoryPreferenceStore m_memoryPrefs;
    std::unique_ptr<engine::World> m_world;
    std::unique_ptr<game::GameSystems> m_systems;
};

} // namespace test
