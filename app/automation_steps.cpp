#include "app/automation_steps.h"

#include "app/game_systems.h"
#include "engine/automation/scenario_runner.h"
#include "engine/core/world.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_select.h"

#include <fmt/format.h>

namespace game {

namespace {

using Json = nlohmann::json;

constexpr std::pair<const char*, engine::AdKind> kKinds[] = {{"interstitial", engine::AdKind::Interstitial},
                                                             {"rewarded", engine::AdKind::Rewarded},
                                                             {"banner", engine::AdKind::Banner}};

const char* kindName(engine::AdKind kind) {
    for (const auto& [name, value] : kKinds)
        if (value == kind) return name;
    return "?";
}

std::string setUpAds(const Json& step, engine::AdService& ads) {
    const std::string mode = step["ads"].is_string() ? step["ads"].get<std::string>() : "";
    if (mode == "ready") {
        ads.setMode(engine::AdMode::AlwaysReady);
        ads.initialize(true);
        ads.makeReady();
    } else if (mode == "empty") {
        ads.setMode(engine::AdMode::Empty);
        ads.initialize(true);
    } else if (mode == "failing") {
        ads.setMode(engine::AdMode::Failing);
        ads.initialize(true);
    } else if (mode == "close") {
        ads.closeAd(); // the close button of the full-screen ad
    } else if (mode == "normal") {
        ads.setMode(engine::AdMode::Normal);
    } else {
        return "\"ads\" is one of ready, empty, failing, normal, close";
    }
    return {};
}

std::string expectAds(const Json& step, engine::AdService& ads, engine::ScenarioRunner& runner) {
    const Json& expected = step["expectAds"];
    if (!expected.is_array()) return "\"expectAds\" is a list of {kind, placement, shown}";
    const std::string only = step.value("kind", "");
    Json actual = Json::array();
    for (const engine::AdShowRecord& r : ads.shows())
        if (only.empty() || only == kindName(r.kind))
            actual.push_back({{"kind", kindName(r.kind)}, {"placement", r.placement}, {"shown", r.shown}});
    bool same = actual.size() == expected.size();
    for (std::size_t i = 0; same && i < actual.size(); ++i)
        for (const auto& [key, value] : expected[i].items())
            if (!actual[i].contains(key) || actual[i][key] != value) same = false;
    if (!same) return fmt::format("ad requests: expected {}, got {}", expected.dump(), actual.dump());
    runner.emit({{"expectAds", actual}, {"ok", true}});
    return {};
}

// {"gameState": {"CurrentLevel": 2, "selectedCharacter": 1}}: what the selection scene would carry over.
std::string setGameState(const Json& step) {
    const Json& state = step["gameState"];
    if (!state.is_object()) return "\"gameState\" is an object";
    for (const auto& [key, value] : state.items()) {
        if (!value.is_number_integer()) return fmt::format("gameState.{} must be an integer", key);
        if (key == "CurrentLevel")
            GameManager::Instance().CurrentLevel = value.get<int>();
        else if (key == "selectedCharacter")
            LevelSelect::selectedCharacter = value.get<int>();
        else
            return fmt::format("gameState.{} is not a field the flow carries", key);
    }
    return {};
}

} // namespace

void addGameSteps(engine::ScenarioRunner& runner, GameSystems& systems) {
    auto widgetStep = [&systems](const char* key, bool (engine::GuiSystem::*act)(engine::Entity)) {
        return [&systems, key, act](const Json& step, engine::ScenarioRunner& r) -> std::string {
            std::string error;
            const engine::Entity widget = r.entityAt(step, key, error);
            if (!widget) return error;
            if ((systems.gui.*act)(widget)) return {};
            return fmt::format("{} did not take the {}", r.world().pathOf(widget), key);
        };
    };
    runner.addStep("press", widgetStep("press", &engine::GuiSystem::press));
    runner.addStep("release", widgetStep("release", &engine::GuiSystem::release));
    runner.addStep("click", widgetStep("click", &engine::GuiSystem::click));
    runner.addStep("gameState", [](const Json& step, engine::ScenarioRunner&) { return setGameState(step); });
    runner.addStep(
        "ads", [&systems](const Json& step, engine::ScenarioRunner&) { return setUpAds(step, systems.ads); });
    runner.addStep("expectAds", [&systems](const Json& step, engine::ScenarioRunner& r) {
        return expectAds(step, systems.ads, r);
    });
}

} // namespace game
