#include "game/flow/level_manager.h"

#include "engine/audio/audio_system.h"
#include "engine/core/checked_index.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "game/ads/ad_initializer.h"
#include "game/ads/placements.h"
#include "game/flow/game_manager.h"
#include "game/flow/preferences.h"
#include "game/hero/spawn_prefabs.h"
#include "kits/minimap/minimap_view.h"

#include <fmt/format.h>

namespace game {

using engine::Entity;

void LevelManager::describe(engine::Describe<LevelManager>& d) {
    d.field("PlayerMain", &LevelManager::PlayerMain)
        .field("Game_Elements", &LevelManager::Game_Elements)
        .required()
        .field("SFX_Elements", &LevelManager::SFX_Elements)
        .required()
        .field("Levels", &LevelManager::Levels)
        .nonEmpty()
        .field("Current", &LevelManager::Current)
        .field("isTimerEnabled", &LevelManager::isTimerEnabled)
        .field("StartLevel", &LevelManager::StartLevel)
        .field("LevelTime", &LevelManager::LevelTime)
        .field("Objectives", &LevelManager::Objectives)
        .field("miniMap", &LevelManager::miniMap)
        .required();
    d.op("OnLevelCheck", &LevelManager::OnLevelCheck)
        .op("GameTimer", &LevelManager::GameTimer)
        .op("SpawnPlayer", &LevelManager::SpawnPlayer)
        .op("ActivateLevel", &LevelManager::ActivateLevel)
        .op("ShowInstruction", &LevelManager::ShowInstruction)
        .op("HideInstruction", &LevelManager::HideInstruction)
        .op("UpdateLevel", &LevelManager::UpdateLevel)
        .op("StopAllSounds", &LevelManager::StopAllSounds)
        .op("PauseGame", &LevelManager::PauseGame)
        .op("ResumeGame", &LevelManager::ResumeGame)
        .op("RetryLevel", &LevelManager::RetryLevel)
        .op("NextLevel", &LevelManager::NextLevel)
        .op("MainMenu", &LevelManager::MainMenu)
        .op("ShowAds", &LevelManager::ShowAds);
}

std::string LevelManager::formatTime(float seconds) {
    const int t = static_cast<int>(seconds); // truncated toward zero
    const int minutes = t / 60;
    return fmt::format("{:02}:{:02}", minutes, t - 60 * minutes);
}

void LevelManager::onCreate() {
    PlayerMain = SpawnPrefabs::currentPlayer;
    if (const Entity view = miniMap.transform().child(0))
        if (auto* minimap = view.getComponent<kits::MinimapView>()) minimap->setTarget(PlayerMain);
    miniMap.setActive(false);
}

void LevelManager::onEnable() {
    GameManager& game = GameManager::Instance();
    game.GameStatus.reset();
    Current = game.CurrentLevel;
    const Level_Data* data = level();
    if (!data) return; // no level starts; the pause panel's menu button still leads out
    isTimerEnabled = data->isTimeBased;
    if (isTimerEnabled) Game_Elements.Timer.setActive(true);
    SpawnPlayer();
    ActivateLevel();
    ShowInstruction();
    if (isTimerEnabled) invokeRepeating(&LevelManager::GameTimer, 0.f, 1.f);
    miniMap.setActive(true);
}

const Level_Data* LevelManager::level() const {
    return engine::checkedAt(*this, "Levels", Levels, static_cast<std::int64_t>(Current) - 1,
                             "GameManager.CurrentLevel - 1");
}

void LevelManager::SpawnPlayer() {
    const Level_Data* data = level();
    if (!data) return;
    const engine::Transform spawn = data->SpawnPoint.transform();
    PlayerMain.transform().setPosition(spawn.position());
    PlayerMain.transform().setRotation(spawn.rotation());
}

void LevelManager::ActivateLevel() {
    const Level_Data* data = level();
    if (!data) return;
    data->LevelObject.setActive(true);
    Objectives = data->Objective;
    LevelTime = data->LevelTime;
}

void LevelManager::ShowInstruction() {
    const Level_Data* data = level();
    if (!data) return;
    setAudioPaused(true);
    if (engine::Text* text = Game_Elements.InstructionText.get()) text->text = data->Instruction;
    Game_Elements.Instruction_Panel.setActive(true);
    world().time().setTimeScale(0.f);
}

void LevelManager::HideInstruction() {
    setAudioPaused(false);
    world().time().setTimeScale(1.f);
    Game_Elements.Instruction_Panel.setActive(false);
}

void LevelManager::GameTimer() {
    const bool lost = GameManager::Instance().isLost();
    if (LevelTime >= 0.f && !lost && Objectives >= 1) LevelTime -= 1.f;
    if (engine::Text* text = Game_Elements.Timer_txt.get()) {
        text->text = formatTime(LevelTime);
        if (LevelTime <= 15.f && LevelTime > 0.f) text->color = engine::Color::red();
    }
    if (LevelTime <= 15.f && LevelTime > 0.f) {
        SFX_Elements.CoundDownSFX.setActive(true);
    } else if (LevelTime == 0.f && !lost && Objectives >= 1) {
        GameManager::Instance().GameStatus = GameManager::kLoose;
        SFX_Elements.CoundDownSFX.setActive(false);
        OnLevelCheck();
    }
}

void LevelManager::OnLevelCheck() {
    engine::ClipRef clip;
    if (Objectives <= 0)
        clip = SFX_Elements.LevelCompleteSFX;
    else if (GameManager::Instance().isLost())
        clip = SFX_Elements.LevelFailedSFX;
    else
        return;
    SFX_Elements.Background_SFX.setActive(false);
    StopAllSounds();
    if (engine::AudioSource* fx = SFX_Elements.FXAudioSource.get()) fx->playOneShot(clip);
    startSequence(OnLevelStatus());
}

engine::Sequence LevelManager::OnLevelStatus() {
    co_await engine::wait(2.0);
    cancelInvoke();
    SFX_Elements.CoundDownSFX.setActive(false);
    if (GameManager::Instance().isLost()) {
        Game_Elements.LevelFailed.setActive(true);
        AdInitializer::requestInterstitial(kPlacementGameplay);
    } else {
        UpdateLevel();
        const bool last = Current == static_cast<int>(Levels.size());
        (last ? Game_Elements.FinalComplete : Game_Elements.LevelComplete).setActive(true);
    }
    world().time().setTimeScale(0.f);
}

void LevelManager::UpdateLevel() {
    Preferences& saved = Preferences::Instance();
    if (Current == saved.Level() && Current < static_cast<int>(Levels.size()))
        saved.setLevel(saved.Level() + 1);
}

void LevelManager::StopAllSounds() {
    std::vector<engine::AudioSource*> sources;
    world().findAll(sources);
    allAudioSource.clear();
    for (engine::AudioSource* source : sources) {
        allAudioSource.emplace_back(source);
        source->setEnabled(false);
    }
    if (engine::AudioSource* fx = SFX_Elements.FXAudioSource.get()) fx->setEnabled(true);
}

void LevelManager::PauseGame() {
    AdInitializer::requestInterstitial(kPlacementPause);
    world().time().setTimeScale(0.f);
    setAudioPaused(true);
}

void LevelManager::ResumeGame() {
    AdInitializer::requestInterstitial(kPlacementGameplay);
    world().time().setTimeScale(1.f);
    setAudioPaused(false);
}

void LevelManager::RetryLevel() {
    AdInitializer::requestInterstitial(kPlacementGameplay);
    miniMap.setActive(false);
    Game_Elements.LoadingScreen.setActive(true);
    loadScene(world().scenes().activeIndex());
}

void LevelManager::NextLevel() {
    miniMap.setActive(false);
    if (Current == static_cast<int>(Levels.size())) return;
    GameManager::Instance().CurrentLevel += 1;
    AdInitializer::requestInterstitial(kPlacementGameplay);
    Game_Elements.LoadingScreen.setActive(true);
    loadScene(world().scenes().activeIndex());
}

void LevelManager::MainMenu() {
    miniMap.setActive(false);
    AdInitializer::requestInterstitial(kPlacementGameplay);
    Game_Elements.LoadingScreen.setActive(true);
    loadScene(kMainMenuScene);
}

void LevelManager::setAudioPaused(bool paused) {
    services().audio->setPaused(paused);
}

void LevelManager::loadScene(int index) {
    world().scenes().loadScene(index);
}

} // namespace game
