// Spawns the hero chosen in the selection scene and turns the power buttons into hero actions:
// flight (1, with a beam fired by a tap), web throw (2) and super speed (3).
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/static_handle.h"
#include "engine/reflect/asset_ref.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

#include <vector>

namespace game {

class SpawnPrefabs : public engine::Behaviour {
public:
    std::vector<engine::TemplateRef> players;
    static inline engine::StaticHandle<engine::Entity> currentPlayer;
    std::vector<engine::PictureRef> characterImages;
    engine::Ref<engine::Image> imageHolder;
    engine::TemplateRef groundBlast;
    engine::TemplateRef fire;
    engine::TemplateRef redLine;
    engine::Ref<engine::Button> flyMagic;
    engine::TemplateRef shurikenPrefab;
    engine::Ref<engine::Button> batmanMagic;
    engine::TemplateRef flashMagicPrefab;
    engine::Ref<engine::Button> flashMagic;
    engine::Entity magicInstantiationPosition;
    bool supermanAttack = false;
    bool flashAttack = false;
    engine::Entity tempHitPosition;
    engine::Entity tempReferenceRay;
    static inline engine::Vec3 hitPoint{0.f};
    int magicAttackNumber = 0;
    engine::Entity instantiatedPrefabsTempRef;
    int webCount = 0;
    engine::Ref<engine::Text> webCountText;

    void onCreate();    // spawns the hero before anything else reads it
    void onFrameTick(); // the beam input

    void Magic(int superHero);
    void NormalTimeScale();
    void Punch();
    void SpiderWeb();
    engine::Sequence WaitForMagic(float i);
    engine::Sequence DisableButtons(float i);
    engine::Sequence WaitForCollider(float i);

    static void describe(engine::Describe<SpawnPrefabs>& d);
    static void resetForNewProcess() { hitPoint = engine::Vec3(0.f); }

private:
    void startFlight();
    void throwWeb();
    void startSuperSpeed();
    void fireBeam();
    void setHeroControllerEnabled(bool enabled);
    void setHeroGravity(bool on);
    void playHeroState(const char* state);
    void showWebCount();
};

} // namespace game
