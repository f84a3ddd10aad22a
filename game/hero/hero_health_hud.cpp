#include "game/hero/hero_health_hud.h"

#include "engine/core/world.h"
#include "engine/reflect/describe.h"
#include "engine/ui/gui_system.h"
#include "engine/ui/ui_rect.h"
#include "game/hero/spawn_prefabs.h"
#include "kits/character/third_person_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace game {

namespace {
constexpr int kEdgeBands = 8;       // the low-health edge: nested frames, each a little more red
constexpr float kEdgeShare = 0.12f; // of the screen's height the edge covers
constexpr float kEdgeAlpha = 0.09f; // per band at the top of a pulse
constexpr float kBorder = 3.f;      // pixels of dark frame round the bar
constexpr float kTextShare = 0.8f;  // of the bar's height the number takes

engine::Color mix(const engine::Color& a, const engine::Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
} // namespace

void HeroHealthHud::describe(engine::Describe<HeroHealthHud>& d) {
    d.field("hero", &HeroHealthHud::hero)
        .field("flashTime", &HeroHealthHud::flashTime)
        .field("flashAlpha", &HeroHealthHud::flashAlpha)
        .field("warningFraction", &HeroHealthHud::warningFraction)
        .field("pulseRate", &HeroHealthHud::pulseRate)
        .field("fullColor", &HeroHealthHud::fullColor)
        .field("lowColor", &HeroHealthHud::lowColor);
}

bool HeroHealthHud::read() {
    const engine::Entity who = hero ? hero : SpawnPrefabs::currentPlayer;
    const auto* controller = who ? who.getComponent<kits::ThirdPersonController>() : nullptr;
    if (!controller) return false;
    m_health = std::max(controller->currentHealth, 0.f);
    m_max = std::max(controller->maxHealth, 0.f);
    return true;
}

float HeroHealthHud::flashAmount() const {
    return flashTime > 0.f ? std::clamp(m_flash / flashTime, 0.f, 1.f) : 0.f;
}

void HeroHealthHud::onFrameTick(float dt) {
    if (!read()) {
        m_last = -1.f;
        return;
    }
    if (m_last >= 0.f && m_health < m_last) m_flash = flashTime;
    m_last = m_health;
    m_flash = std::max(m_flash - dt, 0.f);
    m_pulse = warning() ? m_pulse + dt : 0.f;
}

void HeroHealthHud::onGui() {
    if (m_last < 0.f) return; // no hero yet, or none in this scene
    engine::GuiDrawing& gui = *services().gui;
    const engine::Screen& screen = services().screen;
    const float width = static_cast<float>(screen.width), height = static_cast<float>(screen.height);

    if (const float flash = flashAmount(); flash > 0.f)
        gui.drawTexture({0.f, 0.f, width, height}, {}, {0.9f, 0.05f, 0.02f, flashAlpha * flash});
    if (warning()) {
        const float beat = 0.5f - 0.5f * std::cos(2.f * std::numbers::pi_v<float> * pulseRate * m_pulse);
        const float band = height * kEdgeShare / kEdgeBands;
        const engine::Color red{0.85f, 0.f, 0.f, kEdgeAlpha * beat};
        for (int i = 0; i < kEdgeBands; ++i) { // four strips a band: the frame gets redder toward the edge
            const float in = band * static_cast<float>(i);
            gui.drawTexture({in, in, width - 2.f * in, band}, {}, red);
            gui.drawTexture({in, height - in - band, width - 2.f * in, band}, {}, red);
            gui.drawTexture({in, in + band, band, height - 2.f * (in + band)}, {}, red);
            gui.drawTexture({width - in - band, in + band, band, height - 2.f * (in + band)}, {}, red);
        }
    }

    const engine::PixelRect bar = engine::uiScreenRect(entity()).flippedY(height);
    const float fraction = m_max > 0.f ? std::clamp(m_health / m_max, 0.f, 1.f) : 0.f;
    gui.drawTexture({bar.x - kBorder, bar.y - kBorder, bar.width + 2.f * kBorder, bar.height + 2.f * kBorder},
                    {}, {0.05f, 0.05f, 0.08f, 0.8f});
    gui.drawTexture(bar, {}, {0.25f, 0.08f, 0.08f, 0.85f});
    // Green while healthy, turning red as it runs out; white for a moment when it drops.
    const engine::Color fill =
        mix(mix(lowColor, fullColor, fraction), engine::Color::white(), 0.6f * flashAmount());
    gui.drawTexture({bar.x, bar.y, bar.width * fraction, bar.height}, {}, fill);
    std::snprintf(m_number.data(), m_number.size(), "%d", static_cast<int>(std::ceil(m_health)));
    gui.drawText(bar, m_number.data(), static_cast<int>(bar.height * kTextShare), engine::Color::white(),
                 engine::TextAlignment::MiddleCenter);
}

} // namespace game
