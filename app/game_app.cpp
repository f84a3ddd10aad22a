#include "app/game_app.h"

#include "app/automation_steps.h"
#include "engine/automation/scenario_runner.h"
#include "engine/scene/scene_manager.h"
#include "game/flow/preferences.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace game {

namespace {

std::filesystem::path findContent(const std::string& flag) {
    if (!flag.empty()) return flag;
    if (const char* env = std::getenv("GAME_CONTENT_DIR"); env && *env) return env;
    // Next to the executable's source tree when run from a build folder, else the working folder.
    for (std::filesystem::path p = std::filesystem::current_path(); !p.empty(); p = p.parent_path()) {
        if (std::filesystem::exists(p / "content/build.json")) return p / "content";
        if (p == p.root_path()) break;
    }
    return "content";
}

} // namespace

GameApp::GameApp() { registerAllComponents(m_registry); }

GameApp::~GameApp() = default;

int GameApp::parse(int argc, char** argv) {
    CLI::App cli{"An action game for phones: a hero with super powers, a city and a harbour."};
    cli.set_version_flag("--version", std::string("game ") + GAME_VERSION);
    cli.add_flag("--headless", m_options.headless, "Run without a window (the automation runner)");
    cli.add_option("--scenario", m_options.scenario, "Run this scenario file headless and print JSON lines");
    cli.add_option("--seed", m_options.seed, "Seed of the random generator");
    cli.add_option("--scene", m_options.scene, "Scene to start in, by name or build index");
    cli.add_option("--prefs", m_options.prefsPath, "Preference store file (default: in the user's data folder)");
    cli.add_option("--content", m_options.contentDir, "Content folder (default: ./content)");
    cli.add_option("--platform", m_options.platform, "Platform profile")->check(CLI::IsMember({"android", "desktop"}));
    cli.add_option("--frames", m_options.frames, "Frames to run headless without a scenario");
    cli.add_flag("--check-data", m_options.checkData, "Load every scene and template and print every problem");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << cli.help();
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::cout << cli.version() << '\n';
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "game: " << e.what() << "\n(see game --help)\n";
        return 2;
    }
    if (!m_options.scenario.empty()) m_options.headless = true;
    return -1;
}

bool GameApp::start() {
    std::vector<engine::DataError> errors;
    m_content = engine::Content::load(findContent(m_options.contentDir), errors);
    if (m_options.checkData) {
        for (const engine::DataError& e : errors) std::cout << e.text() << '\n';
        m_contentErrors = errors.size();
        return true;
    }
    for (const engine::DataError& e : errors) m_console.write(e.text());
    if (!errors.empty()) {
        m_console.write("game: the content has problems; run with --check-data to list them all");
        return false;
    }

    const std::filesystem::path prefsPath =
        m_options.prefsPath.empty() ? engine::defaultPreferencePath("skyguardian") : std::filesystem::path(m_options.prefsPath);
    std::string error;
    m_prefs = engine::SqlitePreferenceStore::open(prefsPath, error);
    if (!m_prefs) {
        // Play on with a store that lives for this run only: progress is not saved, but nothing is lost either.
        m_console.write(fmt::format("game: cannot open the preference store {}: {}", prefsPath.string(), error));
        m_prefs = std::make_unique<engine::MemoryPreferenceStore>();
    }

    m_world = std::make_unique<engine::World>(m_registry);
    engine::Services& services = m_world->services();
    services.log = &m_console;
    services.prefs = m_prefs.get();
    Preferences::bindStore(*m_prefs);
    m_platform = std::make_unique<engine::Platform>(m_console, m_options.headless);
    m_platform->setProfile(m_options.platform == "desktop" ? engine::PlatformProfile::Desktop
                                                           : engine::PlatformProfile::Android);
    services.platform = m_platform.get();
    services.random.reseed(m_options.seed);
    m_world->scenes().setContent(&m_content);
    m_systems = std::make_unique<GameSystems>(*m_world);
    return true;
}

int GameApp::run() {
    if (m_options.checkData) return checkData();
    if (!m_options.scenario.empty()) return runScenario();
    return runDemo();
}

int GameApp::checkData() {
    std::size_t problems = m_contentErrors;
    engine::World scratch(m_registry);
    scratch.scenes().setContent(&m_content);
    auto report = [&](const std::vector<engine::DataError>& errors) {
        for (const engine::DataError& e : errors) std::cout << e.text() << '\n';
        problems += errors.size();
    };
    for (int i = 0; i < static_cast<int>(m_content.scenes().size()); ++i) report(scratch.scenes().checkScene(i));
    for (const auto& [name, entry] : m_content.templates()) report(scratch.scenes().checkTemplate(name));
    std::cout << fmt::format("{} scene(s), {} template(s), {} problem(s)\n", m_content.scenes().size(),
                             m_content.templates().size(), problems);
    return problems ? 1 : 0;
}

int GameApp::runScenario() {
    std::vector<engine::DataError> errors;
    const auto scenario = engine::readJsonFile(m_options.scenario, m_options.scenario, errors);
    if (!scenario) {
        for (const engine::DataError& e : errors) std::cerr << e.text() << '\n';
        return 2;
    }
    engine::ScenarioRunner runner(*m_world, std::cout);
    addGameSteps(runner, *m_systems);
    return runner.run(*scenario, m_options.scenario);
}

int GameApp::runDemo() {
    // Without a scenario: start the first scene (or the one asked for) and run a fixed number of frames.
    int index = 0;
    if (!m_options.scene.empty()) {
        const auto named = m_content.sceneIndex(m_options.scene);
        index = named ? *named : std::atoi(m_options.scene.c_str());
    }
    const std::vector<engine::DataError> errors = m_world->scenes().loadNow(index);
    for (const engine::DataError& e : errors) m_console.write(e.text());
    if (!errors.empty()) return 1;
    for (int i = 0; i < m_options.frames && !m_platform->quitRequested(); ++i) m_world->frame();
    std::cout << fmt::format("ran {} frames of scene {} ({}), {} entities, state {:016x}\n",
                             m_world->time().frameCount(), index, m_world->scenes().activeName(),
                             m_world->entityCount(), engine::ScenarioRunner::stateHash(*m_world));
    return 0;
}

void GameApp::shutdown() {
    m_systems.reset();
    m_world.reset();
    if (m_prefs) m_prefs->flush();
    m_prefs.reset();
}

} // namespace game
