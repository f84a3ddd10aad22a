// On a flying enemy (jet, helicopter, drone): integer hit points, the hit spark and sound, damage smoke,
// the floating health bar's feed, and the death: a wreck thrown on with the unit's velocity.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/asset_ref.h"
#include "engine/reflect/describe.h"

#include <utility>
#include <vector>

namespace engine {
class ReadContext;
}

namespace game {

class enemyHealthBar;

// One effect slot: a template spawned by index, or (the smoke slot) an emitter entity of the unit.
struct EffectSlot {
    engine::TemplateRef spawn;
    engine::Entity emitter;
    static void describe(engine::Describe<EffectSlot>& d) {
        d.field("spawn", &EffectSlot::spawn).field("emitter", &EffectSlot::emitter);
    }
};

class DamageManager : public engine::Behaviour {
public:
    // Slots of `paticle`; slot 3 is never read.
    static constexpr int kWaterDeath = 0;
    static constexpr int kGroundDeath = 1;
    static constexpr int kSmoke = 2;
    static constexpr int kHitEffect = 4;
    static constexpr float kHitEffectLife = 2.f;
    static constexpr float kRaisedWreck = 2.f;

    std::vector<engine::ClipRef> HitSound;
    engine::TemplateRef Effect; // the wreck
    int HP = 100;
    std::vector<EffectSlot> paticle;

    void onStart();
    void ApplyDamage(int damage, engine::Entity killer);
    void ApplyDamage(int damage) { ApplyDamage(damage, {}); }
    void Dead();

    // True the first time only: a blast that misses this unit for its name is told once, not per blast.
    bool reportBlastMissOnce() { return !std::exchange(m_blastMissReported, true); }

    static void describe(engine::Describe<DamageManager>& d);
    void checkData(engine::ReadContext& ctx) const;

private:
    const EffectSlot* slot(int index) const;
    void spawnHere(const engine::TemplateRef& templ, float life) const;
    engine::Ref<enemyHealthBar> m_healthBar;
    bool m_blastMissReported = false;
};

} // namespace game
