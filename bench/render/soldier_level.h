// The gameplay scene as the headless game runs it (game components, physics, navigation), at one level
// with extra soldiers spawned in rings round the hero, for what they cost the window renderer.
#pragma once

#include "headless_game.h"

class SoldierLevel {
public:
    explicit SoldierLevel(int level); // one at a time: the game keeps its current level and hero in statics
    // In rings round the hero, most of them in its camera's view; then a few frames so they start moving.
    void spawnSoldiers(int count);
    engine::World& world() { return m_game.world(); }

private:
    HeadlessGame m_game;
};
