// The application around the world: command line, content, preference store, log and the run loop.
#pragma once

#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/reflect/registry.h"
#include "engine/scene/content.h"

#include "app/game_systems.h"

#include <memory>
#include <optional>
#include <string>

namespace game {

struct Options {
    bool headless = false;
    bool checkData = false;
    std::string scenario;
    std::uint64_t seed = 1;
    std::string scene;
    std::string prefsPath;
    std::string contentDir;
    std::string platform = "android";
    int frames = 600;
};

class GameApp {
public:
    GameApp();
    ~GameApp();

    // Returns an exit code when the program should stop at once (help, version, bad flags), else -1.
    int parse(int argc, char** argv);
    bool start();
    int run();
    void shutdown();

private:
    int checkData();
    int runScenario();
    int runDemo();

    Options m_options;
    engine::StreamLog m_console{stderr};
    engine::ClassRegistry m_registry;
    engine::Content m_content;
    std::unique_ptr<engine::PreferenceStore> m_prefs;
    std::unique_ptr<engine::Platform> m_platform;
    std::unique_ptr<engine::World> m_world;
    std::unique_ptr<GameSystems> m_systems;
    std::size_t m_contentErrors = 0;
};

void registerAllComponents(engine::ClassRegistry& registry);

} // namespace game
