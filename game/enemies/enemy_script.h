// An infantry soldier: idles until the hero comes within range, walks to it on the navigation mesh, stops
// and fires bursts when close, shows its health on two strips, and on death counts toward the level
// objective and stays behind as a body.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/asset_ref.h"

#include <vector>

namespace engine {
class Animator;
class AudioSource;
class NavMeshAgent;
} // namespace engine

namespace game {

class EnemyScript : public engine::Behaviour {
public:
    float health = 100.f;
    engine::Entity enemy; // carries the animator
    std::vector<engine::Entity> enemyhealtsprite = std::vector<engine::Entity>(2);
    engine::Entity myTransform;
    engine::Ref<engine::AudioSource> myaudio;
    bool isdead = false;
    std::vector<engine::Entity> players;
    engine::Entity currentPlayer;
    engine::TemplateRef bullet;
    float rndRange = 3.f;
    float shootInterval = 0.5f;
    float shootDuringTime = 1.f;
    float shootRestTime = 2.f;
    float shootableDistance = 80.f; // squared
    float lastRestTime = 0.f;
    float shootingTime = 0.f;
    float lastShootTime = 0.f;
    bool restFlag = false;
    engine::Entity BulletPos;
    engine::Ref<engine::Animator> MyAnim;
    engine::Ref<engine::NavMeshAgent> nav;
    float maxRange = 0.f; // squared
    engine::Vec3 playerPos{0.f};
    bool isInRange = false;
    // One fire-mode flag for every soldier: each writes it from its own distance every tick and the
    // soldiers ticking after it read that value.
    static inline bool attack = false;

    void onStart();
    void onFrameTick(float dt);

    void ApplyDamage(int damage);
    void OnDeath();
    engine::Sequence DestroyGameObjectWait();

    static void describe(engine::Describe<EnemyScript>& d);
    static void resetForNewProcess() { attack = false; }

private:
    void play(const char* state);
    void turnToTarget(float dt);
    void burstCycle();
    void shoot();
};

} // namespace game
