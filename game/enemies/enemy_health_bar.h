// A floating health bar drawn in screen pixels over its entity while that entity sits near the centre of
// the view; a damage manager on the same entity feeds it.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/asset_ref.h"

namespace engine {
class Camera;
}

namespace game {

class enemyHealthBar : public engine::Behaviour {
public:
    float health = 100.f;
    float maxHealth = 100.f;
    engine::Vec3 worldPosition{0.f};
    engine::Vec3 screenPosition{0.f}; // pixels, origin bottom-left
    engine::Entity myTransform;
    engine::Ref<engine::Camera> myCamera;
    int healthBarLeft = 30;
    int barTop = 1;
    engine::PictureRef bg;
    engine::PictureRef hat;
    int width = 0;
    int height = 0;
    engine::Entity myCam;
    int interval = 0;
    bool flag = false;

    void onCreate();
    void onFrameTick();
    void onGui();

    void InitHealth(float maxVal);
    void RecvHealthVal(float hVal);

    static void describe(engine::Describe<enemyHealthBar>& d);
};

} // namespace game
