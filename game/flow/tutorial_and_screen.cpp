#include "engine/core/checked_index.h"
#include "engine/core/world.h"
#include "engine/reflect/describe.h"
#include "engine/ui/gui_text.h"
#include "engine/ui/gui_texture.h"
#include "game/flow/game_tutorial.h"
#include "game/flow/level_select.h"
#include "game/flow/screen_helpers.h"
#include "game/hero/demage_enemy.h"
#include "game/hero/spawn_prefabs.h"
#include "kits/character/melee_ai_controller.h"

#include <fmt/format.h>

#include <cmath>

namespace game {

// --- GameTutorial -----------------------------------------------------------------------------------

void GameTutorial::describe(engine::Describe<GameTutorial>& d) {
    d.field("Instruction", &GameTutorial::Instruction)
        .required()
        .field("MsgPanel", &GameTutorial::MsgPanel)
        .required()
        .field("nextMsg", &GameTutorial::nextMsg)
        .field("x", &GameTutorial::x);
    d.op("ShowInstruction", &GameTutorial::ShowInstruction);
}

void GameTutorial::onEnable() {
    MsgPanel.setActive(true);
    if (!Instruction.empty()) Instruction[0].setActive(true);
    nextMsg = true;
    x += 1;
    DemageEnemy::isPunch = true;
}

void GameTutorial::ShowInstruction(int count) {
    if (!nextMsg || count != x) return;
    engine::Entity* shown =
        engine::checkedAt(*this, "Instruction", Instruction, count - 1, "the button's step - 1");
    if (!shown) return;
    x = count + 1;
    world().time().setTimeScale(1.f);
    services().log->write(fmt::format("Tutorial step {} done", count));
    MsgPanel.setActive(false);
    shown->setActive(false);
    nextMsg = false;
    startSequence(NextMessage(count));
}

engine::Sequence GameTutorial::NextMessage(int count) {
    co_await engine::wait(3.0);
    if (count == static_cast<int>(Instruction.size())) co_return;
    engine::Entity* next = engine::checkedAt(*this, "Instruction", Instruction, count, "the step just done");
    if (!next) co_return;
    MsgPanel.setActive(true);
    next->setActive(true);
    nextMsg = true;
}

// --- TutorialStepOnButton -------------------------------------------------------------------------

void TutorialStepOnButton::describe(engine::Describe<TutorialStepOnButton>& d) {
    d.field("tutorial", &TutorialStepOnButton::tutorial)
        .required()
        .field("buttonName", &TutorialStepOnButton::buttonName)
        .field("step", &TutorialStepOnButton::step);
}

void TutorialStepOnButton::onFrameTick() {
    if (!services().input.buttonDown(buttonName)) return;
    if (GameTutorial* t = tutorial.get(); t && t->isActiveAndEnabled()) t->ShowInstruction(step);
}

// --- TutorialStepOnBeam ---------------------------------------------------------------------------

void TutorialStepOnBeam::describe(engine::Describe<TutorialStepOnBeam>& d) {
    d.field("tutorial", &TutorialStepOnBeam::tutorial)
        .required()
        .field("spawner", &TutorialStepOnBeam::spawner)
        .required()
        .field("step", &TutorialStepOnBeam::step);
}

void TutorialStepOnBeam::onFrameTick() {
    const SpawnPrefabs* powers = spawner.get();
    if (!powers || !powers->tempReferenceRay.valid()) return;
    if (GameTutorial* t = tutorial.get(); t && t->isActiveAndEnabled()) t->ShowInstruction(step);
}

// --- TutorialForHero ------------------------------------------------------------------------------

void TutorialForHero::describe(engine::Describe<TutorialForHero>& d) {
    d.field("tutorials", &TutorialForHero::tutorials).nonEmpty();
}

void TutorialForHero::onEnable() {
    if (engine::Entity* chosen = engine::checkedAt(
            *this, "tutorials", tutorials, LevelSelect::selectedCharacter, "LevelSelect.selectedCharacter"))
        chosen->setActive(true);
}

// --- ActivateWith -----------------------------------------------------------------------------------

void ActivateWith::describe(engine::Describe<ActivateWith>& d) {
    d.field("targets", &ActivateWith::targets).required().field("hideWith", &ActivateWith::hideWith);
}

void ActivateWith::onEnable() {
    for (const engine::Entity& e : targets)
        e.setActive(true);
}

void ActivateWith::onDisable() {
    if (!hideWith) return;
    for (const engine::Entity& e : targets)
        e.setActive(false);
}

// --- ActiveScripts ----------------------------------------------------------------------------------

void ActiveScripts::onEnable() {
    startSequence(EnableAI());
}

engine::Sequence ActiveScripts::EnableAI() {
    co_await engine::wait(0.01);
    if (auto* ai = getComponent<kits::MeleeAIController>()) ai->setEnabled(true);
}

// --- GuiScale ---------------------------------------------------------------------------------------

void GuiScale::describe(engine::Describe<GuiScale>& d) {
    d.field("idx", &GuiScale::idx).field("fsize", &GuiScale::fsize);
}

void GuiScale::onEnable() {
    const engine::Screen& screen = services().screen;
    const float sx = static_cast<float>(screen.width) / kReferenceWidth;
    const float sy = static_cast<float>(screen.height) / kReferenceHeight;
    std::vector<engine::GuiTexture*> pictures;
    entity().getComponentsInChildren(pictures, true);
    for (engine::GuiTexture* p : pictures) {
        engine::Vec4& r = p->pixelInset;
        r = {sx * r.x, sy * r.y, sx * r.z, sy * r.w};
    }
    std::vector<engine::GuiText*> texts;
    entity().getComponentsInChildren(texts, true);
    for (engine::GuiText* t : texts) {
        t->pixelOffset = {sx * t->pixelOffset.x, sy * t->pixelOffset.y};
        t->fontSize = static_cast<int>(std::floor(sx * static_cast<float>(t->fontSize)));
        fsize = t->fontSize;
    }
}

// --- HideMouse --------------------------------------------------------------------------------------

void HideMouse::onEnable() {
    services().platform->setCursorHidden(true);
    services().platform->setCursorLocked(true);
}

} // namespace game
