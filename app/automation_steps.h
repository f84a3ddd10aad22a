// The automation runner's steps for the game's own systems: pressing UI widgets by path, the ad service
// and rewarded videos, contacts between two shapes, the game-state record, game-wide operations, and the
// engine state of physics, navigation, animation, audio and particles for get and expect.
#pragma once

#include <memory>

namespace engine {
class ScenarioRunner;
class Content;
} // namespace engine

namespace game {

class GameSystems;

// Lives as long as the runner it adds its steps to.
class GameSteps {
public:
    GameSteps(engine::ScenarioRunner& runner, GameSystems& systems);
    ~GameSteps();
    GameSteps(const GameSteps&) = delete;
    GameSteps& operator=(const GameSteps&) = delete;

    class Contacts;

private:
    std::unique_ptr<Contacts> m_contacts;
};

// The lab scenes (content/scenes/test_*.json) join the scene list after the shipped ones, loadable by
// name; they stay out of build.json, so a player's build never lists them.
void addLabScenes(engine::Content& content);

} // namespace game
