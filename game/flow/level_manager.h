// Runs one level of the gameplay scene: places the hero, shows the briefing paused, counts the optional
// countdown down, decides the outcome whenever a kill or a death is reported, shows the result, unlocks
// the next level, and serves the pause, resume, retry, next-level and main-menu buttons.
#pragma once

#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "game/flow/game_dialogues.h"
#include "game/flow/level_data.h"
#include "game/flow/sfx_objects.h"

#include <string>
#include <vector>

namespace game {

class LevelManager : public engine::Behaviour {
public:
    engine::Entity PlayerMain;
    Game_Dialogues Game_Elements;
    SFX_Objects SFX_Elements;
    std::vector<Level_Data> Levels;
    int Current = 0;
    bool isTimerEnabled = false;
    int StartLevel = 1;
    float LevelTime = 0.f;
    int Objectives = 0;
    engine::Entity miniMap;
    std::vector<engine::Ref<engine::AudioSource>> allAudioSource;

    void onCreate(); // takes the spawned hero; the spawner's creation step runs first
    void onEnable(); // level start

    void OnLevelCheck();
    void GameTimer();
    engine::Sequence OnLevelStatus();
    void SpawnPlayer();
    void ActivateLevel();
    void ShowInstruction();
    void HideInstruction();
    void UpdateLevel();
    void StopAllSounds();
    void PauseGame();
    void ResumeGame();
    void RetryLevel();
    void NextLevel();
    void MainMenu();
    void ShowAds() {}

    static void describe(engine::Describe<LevelManager>& d);

    // The countdown display: minutes and seconds, each at least two digits.
    static std::string formatTime(float seconds);

private:
    // The running level's record; null (and logged) when `Current` is not a level of `Levels`.
    const Level_Data* level() const;
    void setAudioPaused(bool paused);
    void loadScene(int index);
};

} // namespace game
