// The game-state record shared across scenes: which level to play, how the running level ended and the
// aircraft player's health. Created on first use, never persisted.
#pragma once

#include "engine/reflect/describe.h"

#include <optional>
#include <string>

namespace game {

class GameManager {
public:
    int CurrentLevel = 1;
    std::optional<std::string> GameStatus; // "Loose" when the level is lost; none otherwise
    int SessionStatus = 0;
    float playerhealthamount = 100.f;

    static GameManager& Instance();
    // A new process starts from the defaults; tests start one that way too.
    static void resetForNewProcess();

    // The record's fields, for the automation runner's "gameState".
    static void describe(engine::Describe<GameManager>& d) {
        d.field("CurrentLevel", &GameManager::CurrentLevel)
            .field("GameStatus", &GameManager::GameStatus)
            .field("SessionStatus", &GameManager::SessionStatus)
            .field("playerhealthamount", &GameManager::playerhealthamount);
    }

    bool isLost() const { return GameStatus && *GameStatus == kLoose; }
    static constexpr const char* kLoose = "Loose";
};

} // namespace game
