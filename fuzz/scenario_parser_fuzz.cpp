// libFuzzer target: any bytes as a scenario file, run by the automation runner with the game's steps on
// a small scene (inputs load others). The runner must answer with exit 1 or 2 and printable lines, never
// crash, hang or exhaust memory. Step budgets are lowered so the time goes to inputs, not to frames.
#include "fuzz_content.h"

#include "app/automation_steps.h"
#include "app/game_systems.h"
#include "engine/automation/scenario_runner.h"
#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/prefs/preference_store.h"
#include "engine/scene/scene_manager.h"
#include "game/flow/preferences.h"
#include "game/register.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string_view>

namespace {

struct Setup : fuzz::FuzzContent {
    engine::CaptureLog log;
    engine::MemoryPreferenceStore prefs;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<game::GameSystems> systems;
    int reset = 0; // a small scene every input starts on (the lab builds a nav mesh, 30 ms)

    Setup() {
        game::resetGameStatics();
        game::addLabScenes(content);
        reset = content.sceneIndex("sample").value_or(0);
        world = std::make_unique<engine::World>(registry);
        world->services().log = &log;
        world->services().prefs = &prefs;
        game::Preferences::bindStore(prefs);
        world->scenes().setContent(&content);
        systems = std::make_unique<game::GameSystems>(*world);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    // Every input starts on the same small scene, with the log it left behind dropped.
    setup.world->scenes().loadNow(setup.reset);
    setup.log.clear();
    std::ostringstream out;
    int code = 0;
    {
        engine::ScenarioRunner runner(*setup.world, out);
        const game::GameSteps steps(runner, *setup.systems);
        runner.limitSteps(120, 2000);
        code = runner.runText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
    }
    if (code < 0 || code > 2) std::abort();
    // Every printed line is one JSON object, whatever the input held.
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        if (!nlohmann::json::accept(line)) std::abort();
    return 0;
}
