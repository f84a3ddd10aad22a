// Shows a hit on a character as a player reads it: the model flashes white, reels back a step and
// eases home (a melee enemy also stops for that moment and plays its hit state), a spark flies and a
// sound plays. It watches the character's health, so a punch, a kick, a beam or a kit strike all show
// the same way; a kill shows the hit without the hit state, as the kit plays the death.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"
#include "engine/reflect/asset_ref.h"

#include <string>

namespace engine {
class SkinnedMeshRenderer;
}

namespace game {

class HitFeedback : public engine::Behaviour {
public:
    engine::TemplateRef spark;  // spawned where the hit shows, sparkHeight above the feet
    engine::ClipRef hitSound;   // played at the character for a hit it survives
    engine::ClipRef deathSound; // for the hit that kills (the hit sound when unset)
    float sparkHeight = 1.2f;
    float flashTime = 0.25f;   // seconds the model takes to fade back from white
    float knockback = 0.35f;   // metres the model reels away from the hero
    float staggerTime = 0.35f; // seconds it reels; a melee enemy stands still as long
    std::string hitState = "Hit";

    void onStart();
    void onFrameTick(float dt);

    // The last hit, for what draws or checks it: 1 just hit, 0 after flashTime.
    float flashAmount() const;
    int hits() const { return m_hits; }

    static void describe(engine::Describe<HitFeedback>& d);

private:
    float health() const; // negative without a character to watch
    void react(bool killed);
    void reel(float dt);

    float m_lastHealth = -1.f;
    float m_flash = 0.f;
    float m_reel = 0.f;
    int m_hits = 0;
    engine::Vec3 m_away{0.f}; // world direction it reels in
    engine::Ref<engine::SkinnedMeshRenderer>
        m_renderer;        // found once: a search of the tree every frame is not free
    engine::Entity m_body; // the model's entity when it is a child that may be shifted
    engine::Vec3 m_bodyRest{0.f};
};

} // namespace game
