// Registers the game's own component classes. The hero spawner runs before the level manager, whose
// creation step reads the spawned hero.
#pragma once

namespace engine {
class ClassRegistry;
}

namespace game {
void registerGameComponents(engine::ClassRegistry& registry);
// Statics back to what a new process starts from; tests reset them between cases. (Statics that hold an
// entity or a component are StaticHandles: they forget it by themselves when their world goes, and are
// all reset here without a list.)
void resetGameStatics();
} // namespace game
