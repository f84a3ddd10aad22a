#include "game/hero/power_effects.h"

#include "engine/core/world.h"
#include "engine/reflect/describe.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/scene/scene_manager.h"
#include "game/hero/spawn_prefabs.h"

namespace game {

namespace {
constexpr int kFirstInvisibleDelay = 10;
constexpr double kInvisibleHold = 5.0;
constexpr float kBeamLife = 0.5f;
constexpr float kMoverLife = 4.f;
} // namespace

void TaransperencyEffect::describe(engine::Describe<TaransperencyEffect>& d) {
    d.field("materialsGameobjects", &TaransperencyEffect::materialsGameobjects)
        .field("transparentMaterial", &TaransperencyEffect::transparentMaterial)
        .field("orignalMaterialsGameobjects", &TaransperencyEffect::orignalMaterialsGameobjects)
        .field("loopCount", &TaransperencyEffect::loopCount)
        .field("i", &TaransperencyEffect::i);
}

void TaransperencyEffect::onStart() {
    m_shown.resize(materialsGameobjects.size());
    reserveRoom();
    startSequence(GoInvisible(kFirstInvisibleDelay));
}

// A mesh showing the model's own material takes the see-through one in a slot of its own, and the shown
// material's name is kept while hidden: room for both now, not the first time the hero turns.
void TaransperencyEffect::reserveRoom() {
    for (std::size_t k = 0; k < materialsGameobjects.size(); ++k) {
        auto* mesh = materialsGameobjects[k].getComponent<engine::SkinnedMeshRenderer>();
        if (!mesh) continue;
        mesh->materials.reserve(mesh->materials.size() + 1);
        if (!mesh->materials.empty()) m_shown[k].name.reserve(mesh->materials[0].name.size());
    }
}

// One sequence for the whole schedule, not a new one each time round: a fresh frame while this one
// is finishing would be one more of its size alive than ever before.
engine::Sequence TaransperencyEffect::GoInvisible(int delay) {
    for (;;) {
        services().log->write("Here");
        co_await engine::wait(delay);
        // The list may have been given after the start.
        if (m_shown.size() != materialsGameobjects.size()) {
            m_shown.resize(materialsGameobjects.size());
            reserveRoom();
        }
        for (loopCount = 0; loopCount < static_cast<int>(materialsGameobjects.size()); ++loopCount) {
            auto* mesh = materialsGameobjects[static_cast<std::size_t>(loopCount)]
                             .getComponent<engine::SkinnedMeshRenderer>();
            if (!mesh) continue;
            engine::MaterialRef& shown = m_shown[static_cast<std::size_t>(loopCount)];
            if (mesh->materials.empty()) {
                shown.name.clear(); // keeps its room
                mesh->materials.push_back(transparentMaterial);
            } else {
                if (mesh->materials[0].name != transparentMaterial.name) shown = mesh->materials[0];
                mesh->materials[0] = transparentMaterial;
            }
        }
        co_await engine::wait(kInvisibleHold);
        showAgain();
        services().log->write("Here again");
        delay = kFirstInvisibleDelay;
    }
}

void TaransperencyEffect::showAgain() {
    for (std::size_t k = 0; k < materialsGameobjects.size() && k < m_shown.size(); ++k) {
        auto* mesh = materialsGameobjects[k].getComponent<engine::SkinnedMeshRenderer>();
        if (!mesh || mesh->materials.empty() || mesh->materials[0].name != transparentMaterial.name) continue;
        if (m_shown[k].name.empty())
            mesh->materials.erase(mesh->materials.begin());
        else
            mesh->materials[0] = m_shown[k];
    }
}

void TimeNormal::describe(engine::Describe<TimeNormal>& d) {
    d.field("flashStop", &TimeNormal::flashStop).field("tempRef", &TimeNormal::tempRef);
    d.op("TimeScaleNormal", &TimeNormal::TimeScaleNormal);
}

void TimeNormal::TimeScaleNormal() {
    tempRef = world().scenes().spawn(flashStop, entity());
    tempRef.transform().setParent({}, true);
    world().time().setTimeScale(1.f);
}

void RedLine::describe(engine::Describe<RedLine>& d) {
    d.field("speed", &RedLine::speed);
}

void RedLine::onEnable() {
    transform().setParent({}, true);
    world().remove(entity(), kBeamLife);
}

void RedLine::onFrameTick() {
    engine::Transform self = transform();
    const engine::Vec3 toHit = SpawnPrefabs::hitPoint - self.position();
    if (glm::dot(toHit, toHit) > 0.f) self.setRotation(engine::lookRotation(toHit, engine::kUp));
    self.setPosition(self.position() + self.forward() * static_cast<float>(speed));
}

void MoveForward::describe(engine::Describe<MoveForward>& d) {
    d.field("speed", &MoveForward::speed);
}

void MoveForward::onStart() {
    world().remove(entity(), kMoverLife);
}

void MoveForward::onFrameTick() {
    engine::Transform self = transform();
    self.setLocalPosition(self.localPosition() + self.forward() * speed);
}

} // namespace game

namespace game {

void HeroMessage::describe(engine::Describe<HeroMessage>& d) {
    d.op("Send", &HeroMessage::Send);
}

void HeroMessage::Send(const std::string& operation) {
    if (const engine::Entity hero = SpawnPrefabs::currentPlayer; hero.valid())
        hero.sendMessage(operation);
    else
        services().log->write("HeroMessage: no hero to send " + operation + " to");
}

} // namespace game
