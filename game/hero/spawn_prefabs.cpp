#include "game/hero/spawn_prefabs.h"

#include "engine/animation/animator.h"
#include "engine/core/checked_index.h"
#include "engine/core/world.h"
#include "engine/navigation/navigation_world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_manager.h"
#include "game/flow/level_select.h"
#include "game/hero/demage_enemy.h"
#include "kits/character/third_person_controller.h"

#include <string>

namespace game {

using engine::Entity;

namespace {
constexpr float kBeamRange = 100.f;
constexpr float kFlightLift = 10.f;
constexpr float kSlowMotion = 0.5f;
} // namespace

void SpawnPrefabs::describe(engine::Describe<SpawnPrefabs>& d) {
    d.staticField("currentPlayer", &SpawnPrefabs::currentPlayer)
        .staticField("hitPoint", &SpawnPrefabs::hitPoint);
    d.field("players", &SpawnPrefabs::players)
        .nonEmpty()
        .field("characterImages", &SpawnPrefabs::characterImages)
        .field("imageHolder", &SpawnPrefabs::imageHolder)
        .field("groundBlast", &SpawnPrefabs::groundBlast)
        .field("fire", &SpawnPrefabs::fire)
        .field("redLine", &SpawnPrefabs::redLine)
        .field("flyMagic", &SpawnPrefabs::flyMagic)
        .field("shurikenPrefab", &SpawnPrefabs::shurikenPrefab)
        .field("batmanMagic", &SpawnPrefabs::batmanMagic)
        .field("flashMagicPrefab", &SpawnPrefabs::flashMagicPrefab)
        .field("flashMagic", &SpawnPrefabs::flashMagic)
        .field("magicInstantiationPosition", &SpawnPrefabs::magicInstantiationPosition)
        .field("supermanAttack", &SpawnPrefabs::supermanAttack)
        .field("flashAttack", &SpawnPrefabs::flashAttack)
        .field("tempHitPosition", &SpawnPrefabs::tempHitPosition)
        .field("tempReferenceRay", &SpawnPrefabs::tempReferenceRay)
        .field("magicAttackNumber", &SpawnPrefabs::magicAttackNumber)
        .field("instantiatedPrefabsTempRef", &SpawnPrefabs::instantiatedPrefabsTempRef)
        .field("webCount", &SpawnPrefabs::webCount)
        .field("webCountText", &SpawnPrefabs::webCountText);
    d.op("Magic", &SpawnPrefabs::Magic)
        .op("NormalTimeScale", &SpawnPrefabs::NormalTimeScale)
        .op("Punch", &SpawnPrefabs::Punch)
        .op("SpiderWeb", &SpawnPrefabs::SpiderWeb);
}

void SpawnPrefabs::onCreate() {
    currentPlayer.reset();
    const engine::TemplateRef* hero = engine::checkedAt(
        *this, "players", players, LevelSelect::selectedCharacter, "LevelSelect.selectedCharacter");
    if (!hero) return; // no hero: the level runs without one, and its menu buttons still work
    currentPlayer = world().scenes().spawn(*hero);
    // Fighters near the hero are the ones a player watches: they get the crowd's best steering.
    if (engine::NavigationWorld* navigation = services().navigation) navigation->setFocus(currentPlayer);
    magicInstantiationPosition = currentPlayer.transform().child(0);
    if (LevelSelect::selectedCharacter == 0)
        if (engine::Button* web = batmanMagic.get()) web->entity().setActive(true);
    showWebCount();
}

void SpawnPrefabs::Magic(int superHero) {
    switch (superHero) {
    case 1:
        startFlight();
        break;
    case 2:
        throwWeb();
        break;
    case 3:
        startSuperSpeed();
        break;
    default:
        break;
    }
}

void SpawnPrefabs::startFlight() {
    DemageEnemy::isPunch = false;
    magicAttackNumber = 0;
    setHeroGravity(false);
    setHeroControllerEnabled(false);
    playHeroState("FlyMagic");
    engine::Transform hero = currentPlayer.transform();
    hero.setPosition(hero.position() + engine::Vec3(0.f, kFlightLift, 0.f));
    supermanAttack = true;
    if (engine::Button* fly = flyMagic.get()) fly->interactable = false;
    startSequence(WaitForMagic(4.f));
}

void SpawnPrefabs::throwWeb() {
    --webCount;
    magicAttackNumber = 1;
    showWebCount();
    if (engine::Button* web = batmanMagic.get()) web->interactable = false;
    if (webCount != 0) startSequence(DisableButtons(2.f));
    playHeroState("Throw");
}

void SpawnPrefabs::startSuperSpeed() {
    magicAttackNumber = 2;
    flashAttack = true;
    world().time().setTimeScale(kSlowMotion);
    world().scenes().spawn(flashMagicPrefab, magicInstantiationPosition);
    if (auto* box = currentPlayer.getComponent<engine::BoxCollider>()) {
        box->isTrigger = true;
        box->setEnabled(true);
    }
    playHeroState("FastRun");
}

void SpawnPrefabs::onFrameTick() {
    if (!supermanAttack || !services().input.buttonDown("Fire1")) return;
    fireBeam();
}

void SpawnPrefabs::fireBeam() {
    engine::Camera* camera = engine::mainCamera(world());
    if (!camera) return;
    const engine::Ray ray = camera->screenPointToRay(services().input.pointerPosition());
    const auto hit = services().physics->raycast(ray.origin, ray.direction, kBeamRange);
    if (!hit) return;
    const Entity struck = hit->collider ? hit->collider->entity() : hit->entity;
    if (struck.compareTag("Weapon")) return;
    hitPoint = hit->point;
    tempReferenceRay = world().scenes().spawn(redLine, magicInstantiationPosition);
    if (struck.compareTag("Player")) return;
    world().scenes().spawn(groundBlast, hit->point, engine::kIdentity);
    world().scenes().spawn(fire, hit->point, engine::kIdentity);
}

void SpawnPrefabs::NormalTimeScale() {
    world().time().setTimeScale(1.f);
}

void SpawnPrefabs::Punch() {
    if (DemageEnemy::enemyDEtectedOnHit) startSequence(WaitForCollider(0.f));
}

void SpawnPrefabs::SpiderWeb() {
    instantiatedPrefabsTempRef = world().scenes().spawn(shurikenPrefab, magicInstantiationPosition);
    instantiatedPrefabsTempRef.transform().setParent({}, true);
}

engine::Sequence SpawnPrefabs::WaitForMagic(float i) {
    co_await engine::wait(i);
    if (magicAttackNumber == 0) {
        co_await engine::wait(1.0);
        supermanAttack = false;
        setHeroGravity(true);
        setHeroControllerEnabled(true);
        co_await engine::wait(1.0);
        if (engine::Button* fly = flyMagic.get()) fly->interactable = true;
    } else if (magicAttackNumber == 2) {
        co_await engine::wait(1.0);
        flashAttack = false;
    }
}

engine::Sequence SpawnPrefabs::DisableButtons(float i) {
    co_await engine::wait(i);
    if (engine::Button* web = batmanMagic.get()) web->interactable = true;
}

engine::Sequence SpawnPrefabs::WaitForCollider(float) {
    co_await engine::wait(0.2);
    DemageEnemy::enemyDEtectedOnHit = false;
}

void SpawnPrefabs::setHeroControllerEnabled(bool enabled) {
    if (auto* controller = currentPlayer.getComponent<kits::ThirdPersonController>())
        controller->setEnabled(enabled);
}

void SpawnPrefabs::setHeroGravity(bool on) {
    if (auto* body = currentPlayer.getComponent<engine::RigidBody>()) body->useGravity = on;
}

void SpawnPrefabs::playHeroState(const char* state) {
    if (auto* animator = currentPlayer.getComponent<engine::Animator>()) animator->play(state);
}

void SpawnPrefabs::showWebCount() {
    if (engine::Text* text = webCountText.get()) text->text = std::to_string(webCount);
}

} // namespace game
