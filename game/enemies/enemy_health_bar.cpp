/*
 * Splits the bar between two callbacks: onFrameTick decides whether the entity can be shown and
 * projects its position, and onGui draws from that result. The flag field is the handover, so each
 * early exit that must hide the bar clears it. InitHealth sets the full value that RecvHealthVal's
 * later readings are measured against.
 */
#include "game/enemies/enemy_health_bar.h"

#include "engine/core/world.h"
#include "engine/reflect/describe.h"
#include "engine/render/camera.h"
#include "engine/ui/gui_system.h"

#include <algorithm>

namespace game {

namespace {
constexpr int kWarmUpTicks = 4;
constexpr float kFarFromCamera = 400.f;
constexpr float kInFront = 0.8f; // along the view, not normalised: closer points count as behind
constexpr float kBarWidth = 30.f;
constexpr float kBarHeight = 3.f;
} // namespace

void enemyHealthBar::describe(engine::Describe<enemyHealthBar>& d) {
    d.field("health", &enemyHealthBar::health)
        .field("maxHealth", &enemyHealthBar::maxHealth)
        .field("worldPosition", &enemyHealthBar::worldPosition)
        .field("screenPosition", &enemyHealthBar::screenPosition)
        .field("healthBarLeft", &enemyHealthBar::healthBarLeft)
        .field("barTop", &enemyHealthBar::barTop)
        .field("bg", &enemyHealthBar::bg)
        .field("hat", &enemyHealthBar::hat)
        .field("width", &enemyHealthBar::width)
        .field("height", &enemyHealthBar::height)
        .field("interval", &enemyHealthBar::interval)
        .field("flag", &enemyHealthBar::flag);
    d.op("InitHealth", &enemyHealthBar::InitHealth).op("RecvHealthVal", &enemyHealthBar::RecvHealthVal);
}

void enemyHealthBar::onCreate() {
    health = 100.f;
    maxHealth = 100.f;
    myTransform = entity();
    myCamera = engine::mainCamera(world());
    width = services().screen.width;
    height = services().screen.height;
    myCam = world().find("Main Camera");
}

void enemyHealthBar::InitHealth(float maxVal) {
    health = maxVal;
    maxHealth = maxVal;
}

void enemyHealthBar::RecvHealthVal(float hVal) {
    health = std::max(hVal, 0.f);
}

void enemyHealthBar::onFrameTick() {
    if (world().time().timeScale() == 0.f) {
        flag = false;
        return;
    }
    ++interval;
    // Ticks 1 to 3 stop here and the fourth goes on. Paused ticks are not counted, as they return
    // above.
    if (interval < kWarmUpTicks) return;
    const engine::Vec3 cameraPosition = myCam.transform().position();
    worldPosition = transform().position();
    if (glm::distance(worldPosition, cameraPosition) > kFarFromCamera) {
        flag = false;
        return;
    }
    // The dot product is the depth along the view; a point behind the camera gives a negative one
    // and must not reach the projection.
    if (glm::dot(myCam.transform().forward(), worldPosition - cameraPosition) < kInFront) {
        flag = false;
        return;
    }
    const engine::Camera* camera = myCamera.get();
    if (!camera) {
        flag = false;
        return;
    }
    screenPosition = camera->worldToScreenPoint(worldPosition);
    flag = true;
}

void enemyHealthBar::onGui() {
    if (!flag) return;
    // A box around the screen centre, in integer steps: at 1920 x 1080 it starts at 896, 486 and
    // measures 128 x 108. Being centred, it needs no flip of y.
    const engine::PixelRect aim{static_cast<float>(width / 2 - width / 30),
                                static_cast<float>(height / 2 - height / 20), static_cast<float>(width / 15),
                                static_cast<float>(height / 10)};
    if (!aim.contains({screenPosition.x, screenPosition.y})) return;
    const float x = screenPosition.x - static_cast<float>(healthBarLeft / 2);
    // Screen positions count up from the bottom, drawing counts down from the top: at height 1080
    // a y of 600 with barTop 1 draws at 479.
    const float y = static_cast<float>(height) - screenPosition.y - static_cast<float>(barTop);
    engine::GuiDrawing& gui = *services().gui;
    gui.drawTexture({x, y, kBarWidth, kBarHeight}, bg);
    // Drawn second to lie over the background; 50 of 100 health fills 15 of the 30 pixels.
    gui.drawTexture({x, y, health * kBarWidth / maxHealth, kBarHeight}, hat);
}

} // namespace game
