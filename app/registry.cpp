// Every component class the game can put in a scene: the engine's, the kits' and the game's own.
#include "app/game_app.h"

#include "engine/animation/register.h"
#include "engine/audio/register.h"
#include "engine/core/register.h"
#include "engine/demo/register.h"
#include "engine/navigation/register.h"
#include "engine/physics/register.h"
#include "engine/render/register.h"
#include "engine/ui/register.h"
#include "game/register.h"
#include "kits/register.h"

namespace game {

void registerAllComponents(engine::ClassRegistry& registry) {
    engine::registerCoreComponents(registry);
    engine::registerPhysicsComponents(registry);
    engine::registerNavigationComponents(registry);
    engine::registerUiComponents(registry);
    engine::registerAnimationComponents(registry);
    engine::registerAudioComponents(registry);
    engine::registerRenderComponents(registry);
    engine::registerDemoComponents(registry);
    kits::registerKits(registry);
    registerGameComponents(registry);
}

} // namespace game
