// The automation runner's steps for the game's own systems: pressing UI widgets by path, and setting
// up and checking the ad service.
#pragma once

namespace engine {
class ScenarioRunner;
}

namespace game {

class GameSystems;

// {"press"|"release"|"click": "/Canvas/Button"}, {"ads": "ready"|"empty"|"failing"|"normal"|"close"},
// {"expectAds": [{"placement": 8, "shown": true}, ...], "kind": "interstitial"} (kind: only those requests),
// {"gameState": {"CurrentLevel": 2, "selectedCharacter": 0}}
void addGameSteps(engine::ScenarioRunner& runner, GameSystems& systems);

} // namespace game
