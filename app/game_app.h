// The application around the world: command line, content, preference store, log and the run loop,
// headless (the automation runner, the content check, the demo) or in a window.
#pragma once

#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/reflect/registry.h"
#include "engine/scene/content.h"

#include "app/game_systems.h"

#ifdef GAME_WINDOW
#include "engine/window/frame_meter.h"
#include "engine/window/frame_pacer.h"
#include "engine/window/front_end.h"
#endif

#include <cstdio>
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
    bool framesGiven = false;
    bool windowed = false;
    bool fullscreen = false;
    std::string size = "1280x720";
    std::string screenshot;
    int fps = -1;  // -1: the saved frame cap
    int level = 0; // 0: the saved or default one
    int statsFrames = 0;
};

// Who drives the frames after start(): run() (scenario, content check, headless demo; a scenario may
// show in a window), or main's window loop.
enum class RunMode { Runner, Loop, Failed };

class GameApp {
public:
    GameApp();
    ~GameApp();

    // Returns an exit code when the program should stop at once (help, version, bad flags), else -1.
    int parse(int argc, char** argv);
    bool start();
    // Opens the window when one is asked for, or a display is there and nothing headless is.
    RunMode prepare();
    int run();
    void shutdown();

    // The window loop, for main.
    bool running() const;
    void update();
    void draw();
    int finish(); // the screenshot and the frame figures; the exit code

private:
    int checkData();
    int runScenario();
    int runDemo();
    bool wantsWindow() const;
    bool loadStartScene();
    void openLogFile();

    Options m_options;
    engine::StreamLog m_console{stderr};
    // Before the world: it may log while it goes.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_logFile{nullptr, &std::fclose};
    std::unique_ptr<engine::StreamLog> m_fileLog;
    std::unique_ptr<engine::TeeLog> m_tee;
    engine::ClassRegistry m_registry;
    engine::Content m_content;
    std::unique_ptr<engine::PreferenceStore> m_prefs;
    std::unique_ptr<engine::Platform> m_platform;
    std::unique_ptr<engine::World> m_world;
    std::unique_ptr<GameSystems> m_systems;
    std::size_t m_contentErrors = 0;
#ifdef GAME_WINDOW
    std::unique_ptr<engine::FrontEnd> m_frontEnd;
    engine::FramePacer m_pacer;
    engine::FrameMeter m_meter;
    engine::FrameSample m_sample;
    engine::FrameRecorder m_recorder;
    std::int64_t m_frameStartNs = 0;
    bool m_screenshotFailed = false;
#endif
};

void registerAllComponents(engine::ClassRegistry& registry);

} // namespace game
