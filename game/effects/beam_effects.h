// What makes the beam read on screen and count: BeamRay stretches its box from the hand that fired the
// beam to the point the beam is aimed at, thinning out over the beam's half second; BeamImpact, on the effect
// spawned where the beam lands, hurts the melee enemies it lands on or right beside; ParticleBurst throws an
// effect's sparks all at once.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/math/math.h"

#include <vector>

namespace game {

class BeamRay : public engine::Behaviour {
public:
    float width = 0.25f;   // metres across when fired
    float lifetime = 0.5f; // seconds over which it thins to nothing

    void onStart();
    void onLateTick();

    static void describe(engine::Describe<BeamRay>& d);

private:
    float m_age = 0.f;
    engine::Vec3 m_from{0.f};
};

class BeamImpact : public engine::Behaviour {
public:
    float damage = 34.f;
    float radius = 1.2f; // metres from an enemy's middle that still hit it: a finger is not a crosshair
    float height = 2.2f; // of an enemy, above its feet

    void onStart();
    int enemiesHit() const { return m_hit; }

    static void describe(engine::Describe<BeamImpact>& d);

private:
    std::vector<engine::Entity> m_found;
    int m_hit = 0;
};

// Throws a number of particles at once when its effect appears (sparks, a blast), on the entity's
// ParticleSystem, whose own rate may be 0.
class ParticleBurst : public engine::Behaviour {
public:
    int count = 20;

    void onStart();

    static void describe(engine::Describe<ParticleBurst>& d);
};

} // namespace game
