// The hero's health on the HUD: a bar with the number in it, laid out by the entity's UiRect, a red
// flash over the whole screen when the hero is hit and a pulsing red edge while health is low.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/math/math.h"

#include <array>

namespace game {

class HeroHealthHud : public engine::Behaviour {
public:
    engine::Entity hero;          // the spawned hero when unset
    float flashTime = 0.45f;      // seconds the screen takes to clear after a hit
    float flashAlpha = 0.35f;     // the screen's red at the moment of the hit
    float warningFraction = 0.3f; // of the maximum health, below which the edge pulses
    float pulseRate = 1.6f;       // pulses a second
    engine::Color fullColor{0.25f, 0.85f, 0.3f, 1.f};
    engine::Color lowColor{0.95f, 0.15f, 0.1f, 1.f};

    void onFrameTick(float dt);
    void onGui();

    float health() const { return m_health; }
    float maxHealth() const { return m_max; }
    float flashAmount() const; // 1 just hit .. 0
    bool warning() const { return m_max > 0.f && m_health > 0.f && m_health < warningFraction * m_max; }

    static void describe(engine::Describe<HeroHealthHud>& d);

private:
    bool read(); // this frame's health; false without a hero

    float m_health = 0.f;
    float m_max = 0.f;
    float m_last = -1.f;
    float m_flash = 0.f;
    float m_pulse = 0.f; // seconds into the warning
    std::array<char, 16> m_number{};
};

} // namespace game
