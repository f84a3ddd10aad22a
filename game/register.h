// Registers the game's own component classes. The hero spawner runs before the level manager, whose
// creation step reads the spawned hero.
#pragma once

namespace engine {
class ClassRegistry;
}

namespace game {
void registerGameComponents(engine::ClassRegistry& registry);
// Statics that a new process would start from; tests reset them between cases.
void resetGameStatics();
} // namespace game
