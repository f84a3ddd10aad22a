// The game-state record shared across scenes: which level to play, how the running level ended and the
// aircraft player's health. Created on first use, never persisted.
#pragma once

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

    bool isLost() const { return GameStatus && *GameStatus == kLoose; }
    static constexpr const char* kLoose = "Loose";
};

} // namespace game
