#include "game/flow/game_manager.h"

#include <memory>

namespace game {

namespace {
std::unique_ptr<GameManager> g_instance;
}

GameManager& GameManager::Instance() {
    if (!g_instance) g_instance = std::make_unique<GameManager>();
    return *g_instance;
}

void GameManager::resetForNewProcess() {
    g_instance.reset();
}

} // namespace game
