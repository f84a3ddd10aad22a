/*
 * Makes the game's component classes known to the engine by name, and puts class-wide state back
 * to its starting values. registerGameComponents fills the registry it is given and keeps nothing
 * itself, while resetGameStatics does not use the registry at all. The two lists are kept by hand
 * and independently, so a new component that has plain statics needs a line in each.
 */
#include "game/register.h"

#include "engine/core/static_handle.h"
#include "engine/reflect/registry.h"
#include "game/ads/ad_components.h"
#include "game/ads/ad_initializer.h"
#include "game/combat/clean_up.h"
#include "game/combat/damage_control.h"
#include "game/combat/damage_manager.h"
#include "game/combat/damage_shoot.h"
#include "game/combat/instant_death.h"
#include "game/combat/missile_mover.h"
#include "game/effects/beam_effects.h"
#include "game/effects/hit_feedback.h"
#include "game/enemies/enemy_health_bar.h"
#include "game/enemies/enemy_script.h"
#include "game/flow/back_key.h"
#include "game/flow/front_end.h"
#include "game/flow/game_manager.h"
#include "game/flow/game_tutorial.h"
#include "game/flow/global_engine.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_select.h"
#include "game/flow/preferences.h"
#include "game/flow/privacy_policy.h"
#include "game/flow/rating_dialog.h"
#include "game/flow/screen_helpers.h"
#include "game/flow/sound_settings.h"
#include "game/hero/close_attacks.h"
#include "game/hero/demage_enemy.h"
#include "game/hero/hero_controller.h"
#include "game/hero/hero_health_hud.h"
#include "game/hero/melee_enemy_ai.h"
#include "game/hero/power_buttons.h"
#include "game/hero/power_effects.h"
#include "game/hero/spawn_prefabs.h"
#include "game/hero/throw_web.h"

namespace game {

// The text name is a separate argument from the C++ type, so renaming a class does not change the
// name it is registered under. Each text here matches its class letter for letter, including
// spellings such as TaransperencyEffect and lower-case names such as groundtrigger.
void registerGameComponents(engine::ClassRegistry& registry) {
    // The explicit order value is what asks for the spawner to run early; LevelManager on the next
    // line passes none and takes the default.
    registry.add<SpawnPrefabs>("SpawnPrefabs", engine::order::kSpawners);
    registry.add<LevelManager>("LevelManager");
    registry.add<AdInitializer>("AdInitializer");
    registry.add<GlobalEngine>("GlobalEngine");
    registry.add<LevelSelect>("LevelSelect");
    registry.add<DemageEnemy>("DemageEnemy");
    registry.add<HeroController>("HeroController");
    registry.add<MeleeEnemyAI>("MeleeEnemyAI");
    registry.add<ThrowWeb>("ThrowWeb");
    registry.add<PowerButtons>("PowerButtons");
    registry.add<KickDamageEnemy>("KickDamageEnemy");
    registry.add<ShurikenHandler>("ShurikenHandler");
    registry.add<WebGrabAndSlam>("WebGrabAndSlam");
    registry.add<TaransperencyEffect>("TaransperencyEffect");
    registry.add<TimeNormal>("TimeNormal");
    registry.add<HeroMessage>("HeroMessage");
    registry.add<RedLine>("RedLine");
    registry.add<MoveForward>("MoveForward");
    registry.add<EnemyScript>("EnemyScript");
    registry.add<enemyHealthBar>("enemyHealthBar");
    registry.add<HeroHealthHud>("HeroHealthHud");
    registry.add<HitFeedback>("HitFeedback");
    registry.add<BeamRay>("BeamRay");
    registry.add<BeamImpact>("BeamImpact");
    registry.add<ParticleBurst>("ParticleBurst");
    registry.add<addCalling>("addCalling");
    registry.add<initialize>("initialize");
    registry.add<MyAddScript>("MyAddScript");
    registry.add<TaptoPlayScript>("TaptoPlayScript");
    registry.add<MainMenu>("MainMenu");
    registry.add<ExitDialog>("ExitDialog");
    registry.add<LoadMainMenu>("LoadMainMenu");
    registry.add<PrivacyPolicy>("PrivacyPolicy");
    registry.add<RatingDialog>("RatingDialog");
    registry.add<RateUsScript>("RateUsScript");
    registry.add<GameTutorial>("GameTutorial");
    registry.add<ActiveScripts>("ActiveScripts");
    registry.add<GuiScale>("GuiScale");
    registry.add<HideMouse>("HideMouse");
    // Passes an order of its own, as SpawnPrefabs does; without it this class would fall back to
    // the default order.
    registry.add<BackKeyButton>("BackKeyButton", engine::order::kBackKey);
    registry.add<SoundSettings>("SoundSettings");
    registry.add<TutorialStepOnButton>("TutorialStepOnButton");
    registry.add<TutorialStepOnBeam>("TutorialStepOnBeam");
    registry.add<TutorialForHero>("TutorialForHero");
    registry.add<ActivateWith>("ActivateWith");
    registry.add<DamageShoot>("DamageShoot");
    registry.add<DamageManager>("DamageManager");
    registry.add<DamageControl>("DamageControl");
    registry.add<InstantDeath>("InstantDeath");
    registry.add<MoverGuideMissile>("MoverGuideMissile");
    registry.add<MoverMYMissile>("MoverMYMissile");
    registry.add<MoverMissile>("MoverMissile");
    registry.add<DestroyGameObject>("DestroyGameObject");
    // This is a component class, unrelated to the ThrowWeb sequence of the same name.
    registry.add<DisableObjects>("DisableObjects");
    registry.add<DeadDestroyerParticle2>("DeadDestroyerParticle2");
    registry.add<groundtrigger>("groundtrigger");
}

void resetGameStatics() {
    engine::resetStaticHandles();
    // GameManager and Preferences are not registered above but still hold state to reset. A plain
    // static left out of this list would carry its value from one test case into the next.
    GameManager::resetForNewProcess();
    Preferences::resetForNewProcess();
    GlobalEngine::resetForNewProcess();
    LevelSelect::selectedCharacter = 0;
    // Resets only the hit point; currentPlayer is a StaticHandle and was already cleared by the
    // first call.
    SpawnPrefabs::resetForNewProcess();
    DemageEnemy::resetForNewProcess();
    EnemyScript::resetForNewProcess();
    AdInitializer::resetForNewProcess();
    groundtrigger::resetForNewProcess();
}

} // namespace game
