/*
 * Takes the game from command line to shutdown: it reads the options, finds and loads the content,
 * builds the world with its services, and runs it in one of several ways. parse() comes first,
 * then start(), because the later methods use the options and the objects these leave in the
 * members. prepare() then decides between the window loop, made of running(), update() and draw()
 * and closed by finish(), and run(), which checks the content, plays a scenario or runs a fixed
 * number of frames. shutdown() takes the objects down in dependency order.
 */
#include "app/game_app.h"

#include "app/automation_steps.h"
#include "engine/automation/scenario_runner.h"
#include "engine/platform/content_location.h"
#include "engine/scene/scene_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/preferences.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace game {

namespace {

// Frames drawn before a measuring run counts: shaders compile and pictures upload on first use.
constexpr int kStatsWarmUpFrames = 30;

// Where the content is: --content, $SKYGUARDIAN_CONTENT, next to the executable (a build tree links its
// source's content there), or the install prefix's data folder, found from the executable so an unpacked
// package works wherever it was unpacked.
engine::ContentLocation locateContent(const std::string& flag) {
    engine::ContentSearch search;
    search.flag = flag;
    search.flagName = "--content";
    search.environmentName = "SKYGUARDIAN_CONTENT";
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    if (const char* env = std::getenv(search.environmentName.c_str()); env) search.environment = env;
    search.executableFolder = engine::executableFolder();
    search.dataFromExecutable = GAME_DATA_FROM_BINARY;
    return engine::findContent(search);
}

// "1280x720" into its two numbers; false unless both are sensible window sizes.
bool parseSize(const std::string& text, int& width, int& height) {
    // Each number must fill its whole side of the x. "1280x720" has x at 4: stoi uses 4
    // characters, then 3, which equals 8 - 4 - 1. "12a0x720" fails because stoi stops after 2. On
    // false, width and height may already have been changed.
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    try {
        std::size_t used = 0;
        width = std::stoi(text.substr(0, x), &used);
        if (used != x) return false;
        height = std::stoi(text.substr(x + 1), &used);
        if (used != text.size() - x - 1) return false;
    } catch (const std::exception&) {
        // stoi throws for a side without digits, as in "x720", and for a number too large for int.
        return false;
    }
    return width >= 64 && height >= 64 && width <= 16384 && height <= 16384;
}

// $XDG_STATE_HOME/skyguardian, else ~/.local/state/skyguardian: where the window build keeps its log.
std::filesystem::path logFolder() {
    // A variable that is set but empty is treated as unset; otherwise the path would become
    // relative to the current folder. cacheFolder() follows the same rule.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
        return std::filesystem::path(state) / "skyguardian";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local/state/skyguardian";
    return std::filesystem::temp_directory_path() / "skyguardian";
}

// $XDG_CACHE_HOME/skyguardian, else ~/.cache/skyguardian: built navigation meshes, loaded instead of
// built again while a level's geometry stays the same.
std::filesystem::path cacheFolder() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
        return std::filesystem::path(cache) / "skyguardian";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".cache/skyguardian";
    return std::filesystem::temp_directory_path() / "skyguardian";
}

#ifdef GAME_WINDOW
// Shows a scenario's frames in the window while the runner advances them, many per step.
class ScenarioView final : public engine::System {
public:
    explicit ScenarioView(engine::FrontEnd& frontEnd) : m_frontEnd(frontEnd) {}
    // Draws once per world frame, after the late ticks, so the picture shows what that frame
    // computed. There is no pacing here: the scenario runs as fast as frames can be drawn.
    void afterLateTicks() override {
        m_frontEnd.pollEvents(false);
        m_frontEnd.syncScreen();
        m_frontEnd.render();
        m_frontEnd.present();
    }

private:
    engine::FrontEnd& m_frontEnd;
};
#endif

} // namespace

// The registry is filled before anything else, because both the game world and the scratch world
// of checkData() are built on it.
GameApp::GameApp() {
    registerAllComponents(m_registry);
}

GameApp::~GameApp() = default;

// Returns -1 when the program should go on, otherwise its exit code: 0 after help or version, 2
// for a bad command line. Apart from storing the options, it settles how they affect each other,
// so later code can read them as final.
int GameApp::parse(int argc, char** argv) {
    CLI::App cli{"An action game for phones: a hero with super powers, a city and a harbour."};
    cli.set_version_flag("--version", std::string("skyguardian ") + GAME_VERSION);
    cli.add_flag("--headless", m_options.headless, "Run without a window (the automation runner)");
    cli.add_option("--scenario", m_options.scenario, "Run this scenario file headless and print JSON lines");
    cli.add_option("--seed", m_options.seed, "Seed of the random generator");
    cli.add_option("--scene", m_options.scene, "Scene to start in, by name or build index");
    cli.add_option("--prefs", m_options.prefsPath,
                   "Preference store file (default: in the user's data folder)");
    cli.add_option("--content", m_options.contentDir,
                   "Content folder (default: next to the executable, else the installed one)");
    cli.add_option("--platform", m_options.platform, "Platform profile")
        ->check(CLI::IsMember({"android", "desktop"}));
    cli.add_option("--frames", m_options.frames, "Frames to run without a scenario (windowed: then quit)");
    cli.add_flag("--check-data", m_options.checkData,
                 "Load every scene and template and print every problem");
    cli.add_flag("--windowed", m_options.windowed, "Play in a window (with --scenario: show it in one)");
    cli.add_flag("--fullscreen", m_options.fullscreen, "Play fullscreen");
    cli.add_option("--size", m_options.size, "Window size WxH")->check([](const std::string& text) {
        int w = 0, h = 0;
        return parseSize(text, w, h) ? std::string() : std::string("expected WxH, as in 1280x720");
    });
    cli.add_option("--screenshot", m_options.screenshot,
                   "Write the last frame as a PNG (after --frames frames or the scenario) and quit");
    cli.add_option("--fps", m_options.fps, "Frame cap for this run (0: none; default: the saved one)")
        ->check(CLI::Range(0, 1000));
    cli.add_option("--level", m_options.level,
                   "Start in the gameplay scene at this level (as if chosen on the selection scene)")
        ->check(CLI::Range(1, 99));
    cli.add_option("--stats-frames", m_options.statsFrames,
                   "Measure this many frames in a window with no cap, the view turning a full circle, then "
                   "print one JSON line of draw calls, triangles and frame times and quit")
        ->check(CLI::Range(1, 100000));
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << cli.help();
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::cout << cli.version() << '\n';
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "skyguardian: " << e.what() << "\n(see skyguardian --help)\n";
        return 2;
    }
    // The value alone cannot show whether --frames was typed or is the default. running() needs to
    // know, because a window without a frame limit stays open until the player quits.
    m_options.framesGiven = cli.count("--frames") > 0;
    if (m_options.statsFrames > 0) {
        if (m_options.headless || !m_options.scenario.empty() || m_options.checkData) {
            std::cerr << "skyguardian: --stats-frames measures the window loop; it takes no --headless, "
                         "--scenario or --check-data\n";
            return 2;
        }
        // Asking for a window explicitly makes prepare() fail if none can be opened, instead of
        // falling back to a headless run that could measure nothing.
        if (!m_options.fullscreen) m_options.windowed = true;
        m_options.fps = 0;
        // The warm-up comes on top of the requested count: --stats-frames 200 runs 230 frames, of
        // which the last 200 are recorded. The frame cap is removed so that pacing does not enter
        // the times.
        m_options.frames = kStatsWarmUpFrames + m_options.statsFrames;
        m_options.framesGiven = true;
    }
    // An explicit --scene wins, while the level is still handed to the game state in
    // loadStartScene().
    if (m_options.level > 0 && m_options.scene.empty()) m_options.scene = "gameplay";
    // A scenario runs headless unless a window was asked for, even on a machine with a display.
    if (!m_options.scenario.empty() && !m_options.windowed && !m_options.fullscreen)
        m_options.headless = true;
    return -1;
}

// Builds what the chosen mode needs and returns false after logging the reason if it cannot. For
// --check-data it stops after loading the content, so world, preferences and systems do not exist
// then.
bool GameApp::start() {
    std::vector<engine::DataError> errors;
    const engine::ContentLocation location = locateContent(m_options.contentDir);
    if (!location.found()) {
        m_console.write(fmt::format("skyguardian: {}", location.error()));
        return false;
    }
    m_content = engine::Content::load(location.folder, errors);
    // Scenarios may load the lab scenes; the content check keeps them valid too.
    if (m_options.checkData || !m_options.scenario.empty()) addLabScenes(m_content);
    if (m_options.checkData) {
        // Problems are printed and counted, but start() still succeeds: checkData() goes on to
        // look for more and puts this count into its total and exit code.
        for (const engine::DataError& e : errors)
            std::cout << e.text() << '\n';
        m_contentErrors = errors.size();
        return true;
    }
    for (const engine::DataError& e : errors)
        m_console.write(e.text());
    if (!errors.empty()) {
        m_console.write("skyguardian: the content has problems; run with --check-data to list them all");
        return false;
    }

    const std::filesystem::path prefsPath = m_options.prefsPath.empty()
                                                ? engine::defaultPreferencePath("skyguardian")
                                                : std::filesystem::path(m_options.prefsPath);
    std::string error;
    // Opened before the world is built, since the services keep a plain pointer to the store. The
    // store must therefore outlive the world, which shutdown() respects.
    m_prefs = engine::SqlitePreferenceStore::open(prefsPath, m_console, error);
    if (!m_prefs) {
        // Play on with a store that lives for this run only: progress is not saved, but nothing is lost
        // either.
        m_console.write(fmt::format(
            "skyguardian: cannot open the preference store {}: {}; progress is not saved this run",
            prefsPath.string(), error));
        m_prefs = std::make_unique<engine::MemoryPreferenceStore>();
    }

    m_world = std::make_unique<engine::World>(m_registry);
    engine::Services& services = m_world->services();
    services.log = &m_console;
    services.prefs = m_prefs.get();
    Preferences::bindStore(*m_prefs);
    // A scenario shown in a window is still an automation run: addresses are only logged, never opened.
    m_platform = std::make_unique<engine::Platform>(m_console, !wantsWindow() || !m_options.scenario.empty());
    // Anything other than "desktop", an option left out included, selects the Android profile.
    m_platform->setProfile(m_options.platform == "desktop" ? engine::PlatformProfile::Desktop
                                                           : engine::PlatformProfile::Android);
    services.platform = m_platform.get();
    // Seeded before the game systems are created and a scene is loaded, so random numbers drawn by
    // either already follow --seed.
    services.random.reseed(m_options.seed);
    m_world->scenes().setContent(&m_content);
    // The systems are built on a world that already has its log, preferences, platform and
    // content, so they may use these while being constructed.
    m_systems = std::make_unique<GameSystems>(*m_world);
    m_systems->navigation.setCacheDirectory((cacheFolder() / "navmesh").string());
    return true;
}

// The content check has to be tested first: in that mode start() has made no world for the other
// two to use.
int GameApp::run() {
    if (m_options.checkData) return checkData();
    if (!m_options.scenario.empty()) return runScenario();
    return runDemo();
}

// Checks scenes, templates and models in a throwaway world, since start() has not created the real
// one. Problems do not stop the pass, so one run lists them together, and the exit code is 1 if
// there was at least one.
int GameApp::checkData() {
    std::size_t problems = m_contentErrors;
    engine::World scratch(m_registry);
    scratch.scenes().setContent(&m_content);
    auto report = [&](const std::vector<engine::DataError>& errors) {
        for (const engine::DataError& e : errors)
            std::cout << e.text() << '\n';
        problems += errors.size();
    };
    for (int i = 0; i < static_cast<int>(m_content.scenes().size()); ++i)
        report(scratch.scenes().checkScene(i));
    for (const auto& [name, entry] : m_content.templates())
        report(scratch.scenes().checkTemplate(name));
    // Every model, also one no scene names yet: a broken file is found before anything draws it.
    const std::vector<std::string> models = m_content.modelNames();
    for (const std::string& name : models) {
        std::vector<engine::DataError> errors;
        m_content.model(name, &errors);
        report(errors);
    }
    std::cout << fmt::format("{} scene(s), {} template(s), {} model(s), {} problem(s)\n",
                             m_content.scenes().size(), m_content.templates().size(), models.size(),
                             problems);
    return problems ? 1 : 0;
}

int GameApp::runScenario() {
    engine::ScenarioRunner runner(*m_world, std::cout);
    // Declared after the runner, so it is destroyed first, while the world is still there for its
    // contact system to be removed from.
    const GameSteps steps(runner, *m_systems);
#ifdef GAME_WINDOW
    if (m_frontEnd) {
        ScenarioView view(*m_frontEnd);
        m_world->addSystem(view, engine::order::kOverlaySystem);
        const int result = runner.runFile(m_options.scenario);
        // The view is a local object and the world keeps only a reference to it, so it must be
        // taken out before this block ends.
        m_world->removeSystem(view);
        // The last frame again, whole: its GUI pass has run now.
        m_frontEnd->syncScreen();
        m_frontEnd->render();
        const bool shot = m_options.screenshot.empty() || m_frontEnd->screenshot(m_options.screenshot);
        m_frontEnd->present();
        if (!shot)
            m_console.write(fmt::format("skyguardian: cannot write the screenshot {}", m_options.screenshot));
        // A failed screenshot turns a successful result of 0 into 1, but a higher code from the
        // scenario is kept.
        return shot ? result : std::max(result, 1);
    }
#endif
    return runner.runFile(m_options.scenario);
}

// Puts the chosen scene into the world and returns false if loading reported any problem, after
// logging each one. Both the window loop and runDemo() start through it.
bool GameApp::loadStartScene() {
    // The first scene, or the one asked for by name or build index.
    int index = 0;
    // Set before the scene loads, so objects that read the level as they come up already see the
    // requested one.
    if (m_options.level > 0) GameManager::Instance().CurrentLevel = m_options.level;
    if (!m_options.scene.empty()) {
        const auto named = m_content.sceneIndex(m_options.scene);
        // A name is tried first, so a text such as "3" is taken as a build index only when no
        // scene is called that.
        index = named ? *named : std::atoi(m_options.scene.c_str());
    }
    const std::vector<engine::DataError> errors = m_world->scenes().loadNow(index);
    for (const engine::DataError& e : errors)
        m_world->log().write(e.text());
    return errors.empty();
}

// Advances the world without waiting between frames, and ends early if the game asks to quit. The
// printed state hash lets two runs be compared by one line.
int GameApp::runDemo() {
    // Without a scenario: run a fixed number of frames.
    if (!loadStartScene()) return 1;
    const int index = m_world->scenes().activeIndex();
    for (int i = 0; i < m_options.frames && !m_platform->quitRequested(); ++i)
        m_world->frame();
    std::cout << fmt::format("ran {} frames of scene {} ({}), {} entities, state {:016x}\n",
                             m_world->time().frameCount(), index, m_world->scenes().activeName(),
                             m_world->entityCount(), engine::ScenarioRunner::stateHash(*m_world));
    return 0;
}

// Decides from the options and the environment alone, so start() can ask before a window exists.
// --check-data and --headless rule a window out, an explicit request comes next, and otherwise a
// non-empty X11 or Wayland display variable is enough.
bool GameApp::wantsWindow() const {
    if (m_options.checkData || m_options.headless) return false;
    if (m_options.windowed || m_options.fullscreen) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

void GameApp::openLogFile() {
    const std::filesystem::path folder = logFolder();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    // Mode "w" empties the file, so it holds the latest run only.
    m_logFile.reset(std::fopen((folder / "game.log").string().c_str(), "w"));
    if (!m_logFile) {
        // The console still has every line; say once why the file has none.
        m_console.write(
            fmt::format("skyguardian: cannot write the log file {}", (folder / "game.log").string()));
        return;
    }
    // From here on, lines go to both console and file. World, platform and preference store each
    // hold their own log pointer, so each has to be switched over; one left out would write to the
    // console only.
    m_fileLog = std::make_unique<engine::StreamLog>(m_logFile.get());
    m_tee = std::make_unique<engine::TeeLog>(m_console, *m_fileLog);
    m_world->services().log = m_tee.get();
    m_platform->setLog(*m_tee);
    if (m_prefs) m_prefs->setLog(*m_tee);
}

// Opens the window if one is wanted and says how to continue. Loop means the start scene is loaded
// and frames may be driven through update() and draw(). Runner means run() does the work, possibly
// with a window already open for a scenario. Failed means the program cannot do what was asked.
RunMode GameApp::prepare() {
    if (!wantsWindow()) return RunMode::Runner;
#ifdef GAME_WINDOW
    const bool asked = m_options.windowed || m_options.fullscreen;
    engine::WindowOptions window;
    // Without --size the text has no x, so parseSize() returns at once and the window keeps its
    // default size. A size that was given has already passed the option's own check.
    parseSize(m_options.size, window.width, window.height);
    window.fullscreen = m_options.fullscreen;
    // A scenario's frames are not real time: showing them must not wait for the screen.
    window.vsync = m_options.scenario.empty() && m_options.statsFrames == 0;
    // First: the front end keeps the log it is given, and a player started from the desktop has no console.
    openLogFile();
    std::string error;
    m_frontEnd = engine::FrontEnd::open(*m_world, m_content, window, error);
    if (!m_frontEnd) {
        m_world->log().write(fmt::format("skyguardian: {}", error));
        // Failing to open is fatal only if the window was requested. When it was merely assumed
        // from a display variable, the game falls back to the runner.
        if (asked) return RunMode::Failed;
        m_world->log().write("skyguardian: running the headless demo instead");
        return RunMode::Runner;
    }
    // A negative value means no --fps was given and leaves the current rate alone. Zero is a real
    // value, no cap, and is passed on.
    if (m_options.fps >= 0) m_platform->setTargetFrameRate(m_options.fps);
    // Returns before the start scene is loaded, leaving the world to the scenario. run() then
    // finds m_frontEnd set and shows the frames.
    if (!m_options.scenario.empty()) return RunMode::Runner;
    if (!loadStartScene()) return RunMode::Failed;
    m_recorder.reserve(static_cast<std::size_t>(m_options.statsFrames));
    // Taken after the scene has loaded, so the first update() does not count loading time as part
    // of its frame.
    m_frameStartNs = engine::monotonicNs();
    return RunMode::Loop;
#else
    if (m_options.windowed || m_options.fullscreen) {
        m_console.write("skyguardian: this build has no window front end");
        return RunMode::Failed;
    }
    return RunMode::Runner;
#endif
}

#ifdef GAME_WINDOW
// A frame count or a screenshot request limits the run; otherwise only a quit request ends it.
// draw() also calls this, to learn whether the frame it is drawing is the last.
bool GameApp::running() const {
    if (m_platform->quitRequested()) return false;
    const bool limited = m_options.framesGiven || !m_options.screenshot.empty();
    return !limited || m_world->time().frameCount() < m_options.frames;
}

void GameApp::update() {
    const std::int64_t now = engine::monotonicNs();
    // Measured from the start of the previous update(), so it covers drawing, presenting and the
    // pacing wait as well. This full time is what the world advances by.
    m_sample.frameNs = now - m_frameStartNs;
    m_frameStartNs = now;
    // A false result is turned into a quit request rather than an exit, so this frame still
    // finishes and running() ends the loop afterwards.
    if (!m_frontEnd->pollEvents()) m_platform->quit();
    m_frontEnd->beforeFrame(static_cast<float>(engine::nsToSeconds(m_sample.frameNs)));
    m_world->frame(m_sample.frameNs);
    m_sample.updateNs = engine::monotonicNs() - now;
}

// Draws and presents the frame update() has just advanced, and records its timings. The order
// matters: the screenshot is taken after rendering and before presenting, and pacing comes last so
// that its wait stays out of the draw and present times.
void GameApp::draw() {
    const std::int64_t start = engine::monotonicNs();
    const int measured = static_cast<int>(m_world->time().frameCount()) - kStatsWarmUpFrames;
    if (m_options.statsFrames > 0)
        m_frontEnd->setViewTurn(measured > 0 ? 360.f * static_cast<float>(measured - 1) /
                                                   static_cast<float>(m_options.statsFrames)
                                             : 0.f);
    m_frontEnd->render();
    const std::int64_t submitted = engine::monotonicNs();
    // Waits for the drawing to finish only while measuring, so that the time up to "finished"
    // includes the work behind the submitted calls. A normal run does not pay for this wait.
    if (m_options.statsFrames > 0) m_frontEnd->finishDrawing();
    const std::int64_t finished = engine::monotonicNs();
    const bool last = !running();
    if (last && !m_options.screenshot.empty() && !m_frontEnd->screenshot(m_options.screenshot)) {
        m_console.write(fmt::format("skyguardian: cannot write the screenshot {}", m_options.screenshot));
        m_screenshotFailed = true;
    }
    const std::int64_t drawn = engine::monotonicNs();
    m_frontEnd->present();
    m_sample.drawNs = drawn - start;
    m_sample.presentNs = engine::monotonicNs() - drawn;
    m_sample.sceneDrawCalls = m_frontEnd->renderStats().drawCalls;
    m_sample.uiDrawCalls = m_frontEnd->uiDrawCalls();
    m_sample.meshes = m_frontEnd->renderStats().meshes;
    m_meter.add(m_sample);
    // Warm-up frames have measured at 0 or below and are left out of the recording, though the
    // general meter above still counts them.
    if (m_options.statsFrames > 0 && measured > 0) {
        const engine::RenderStats& r = m_frontEnd->renderStats();
        engine::StatsSample s;
        s.updateMs = engine::nsToSeconds(m_sample.updateNs) * 1e3;
        s.drawMs = engine::nsToSeconds(submitted - start) * 1e3;
        s.gpuMs = engine::nsToSeconds(finished - start) * 1e3;
        s.presentMs = engine::nsToSeconds(m_sample.presentNs) * 1e3;
        // drawMs is left out of the sum because gpuMs starts at the same moment and already
        // contains it: with update 2, draw 3, gpu 5 and present 1, the frame is 8 ms, not 11.
        s.frameMs = s.updateMs + s.gpuMs + s.presentMs;
        s.drawCalls = m_sample.sceneDrawCalls + m_sample.uiDrawCalls;
        s.triangles = r.triangles;
        s.visibleMeshes = r.visibleMeshes;
        s.meshes = r.meshes;
        m_recorder.add(s);
    }
    m_pacer.pace(m_platform->targetFrameRate());
}

// Writes the closing summary and, for a measuring run, the JSON line. It needs the world and the
// front end, so it has to run before shutdown().
int GameApp::finish() {
    m_world->log().write(m_meter.summary());
    if (m_options.statsFrames > 0) {
        const engine::PixelSize size = m_frontEnd->window().drawableSize();
        std::cout << m_recorder.json(m_world->scenes().activeName(), m_options.level, size.width, size.height)
                  << std::endl;
    }
    return m_screenshotFailed ? 1 : 0;
}
#else
bool GameApp::running() const {
    return false;
}
void GameApp::update() {}
void GameApp::draw() {}
int GameApp::finish() {
    return 0;
}
#endif

// Frees objects before the ones they depend on: the front end and the systems were built on the
// world, and the world's services point at the preference store. The store is flushed only after
// the world is gone, so values written during its teardown are still saved. It may be absent if
// start() ended early.
void GameApp::shutdown() {
#ifdef GAME_WINDOW
    m_frontEnd.reset(); // gives the world's audio back its null output
#endif
    m_systems.reset();
    m_world.reset();
    if (m_prefs) m_prefs->flush();
    m_prefs.reset();
}

} // namespace game
