#include "game/hero/beam_and_movers.h"

#include "engine/core/world.h"
#include "engine/reflect/describe.h"
#include "game/hero/spawn_prefabs.h"

namespace game {

namespace {
constexpr float kBeamLifetime = 0.5f;
constexpr float kMoverLifetime = 4.f;
} // namespace

void RedLine::describe(engine::Describe<RedLine>& d) {
    d.field("speed", &RedLine::speed);
}

void RedLine::onEnable() {
    transform().setParent({}, true); // fired from the hand, it no longer follows the hero
    world().remove(entity(), kBeamLifetime);
}

void RedLine::onFrameTick() {
    transform().lookAt(SpawnPrefabs::hitPoint, engine::kUp);
    // A fixed step a frame, as the beam always moved: neither the frame time nor slow motion changes it.
    transform().setPosition(transform().position() + static_cast<float>(speed) * transform().forward());
}

void MoveForward::describe(engine::Describe<MoveForward>& d) {
    d.field("speed", &MoveForward::speed);
}

void MoveForward::onStart() {
    world().remove(entity(), kMoverLifetime);
}

void MoveForward::onFrameTick() {
    transform().setLocalPosition(transform().localPosition() + speed * transform().forward());
}

} // namespace game
