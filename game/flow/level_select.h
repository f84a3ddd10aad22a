// The selection scene: the hero panel, then the level panel with levels past the saved progress
// locked, then the gameplay scene loaded in the background behind a progress bar.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"

#include <memory>
#include <vector>

namespace game {

class LevelSelect : public engine::Behaviour {
public:
    engine::Entity levelSelection;
    engine::Entity characterSelection;
    engine::Entity Load_Screen;
    bool Locked = false;
    std::vector<engine::Ref<engine::Button>> LevelButtons;
    static inline int selectedCharacter = 0;
    std::shared_ptr<engine::SceneLoad> async;
    engine::Ref<engine::Slider> FillBar;

    void onEnable();
    void onFrameTick();

    void LevelStatus();
    void LevelSelection(int i);
    void LevelSelectionBack();
    void PlayLevel(int level);
    engine::Sequence LevelStart();
    void BackBtn();
    void GameQuit();
    void ShowAds() {}

    static void describe(engine::Describe<LevelSelect>& d);

private:
    void setFill(float value);
};

} // namespace game
