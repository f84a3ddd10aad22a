/*
 * Carries the player from the title through the main menu and the selection scene into gameplay.
 * Most methods are handlers registered by name in describe; the tick methods add the back key and
 * the loading bar. A choice has to outlive the scene it was made in, so the character goes into a
 * static field and the level into GameManager before the gameplay scene loads. LoadMainMenu is a
 * route of its own, driven by GlobalEngine::currentScene.
 */
#include "game/flow/front_end.h"

#include "engine/audio/audio_system.h"
#include "engine/core/checked_index.h"
#include "engine/core/world.h"
#include "engine/reflect/describe.h"
#include "engine/scene/scene_manager.h"
#include "game/ads/ad_initializer.h"
#include "game/ads/placements.h"
#include "game/flow/game_manager.h"
#include "game/flow/global_engine.h"
#include "game/flow/level_select.h"
#include "game/flow/preferences.h"

#include <fmt/format.h>

namespace game {

namespace {

// Tests for the key being held, not for the moment it goes down, so a caller has to consume it
// after acting or it would act again on the next tick.
bool backKeyHeld(const engine::Services& services) {
    return services.platform->isAndroid() && services.input.key(engine::Key::Back);
}

} // namespace

// --- TaptoPlayScript --------------------------------------------------------------------------------

void TaptoPlayScript::describe(engine::Describe<TaptoPlayScript>& d) {
    d.op("LoadMenuScene", &TaptoPlayScript::LoadMenuScene);
}

void TaptoPlayScript::LoadMenuScene() {
    world().scenes().loadScene(kMainMenuScene);
}

// --- MainMenu ---------------------------------------------------------------------------------------

void MainMenu::describe(engine::Describe<MainMenu>& d) {
    d.field("RateUs", &MainMenu::RateUs).field("ExitDialog", &MainMenu::ExitDialog).required();
    d.field("moreGamesPage", &MainMenu::moreGamesPage);
    d.op("PlayBtn", &MainMenu::PlayBtn).op("Exit", &MainMenu::Exit).op("MoreFunBtn", &MainMenu::MoreFunBtn);
}

void MainMenu::onEnable() {
    services().platform->setTargetFrameRate(kMenuFrameRate);
    // Time scale and audio pause are not tied to a scene, so both are put back here in case the
    // player arrives from a paused game.
    world().time().setTimeScale(1.f);
    services().audio->setPaused(false);
    // Called for its effect alone; the result is not used.
    Preferences::Instance();
}

void MainMenu::onFrameTick() {
    if (!backKeyHeld(services())) return;
    ExitDialog.setActive(true);
    // This press has acted; the dialog's own back key waits for the next one.
    services().input.consume(engine::Key::Back);
}

void MainMenu::PlayBtn() {
    AdInitializer::requestInterstitial(kPlacementMainMenu);
    world().scenes().loadScene(kSelectionScene);
}

void MainMenu::Exit() {
    AdInitializer::requestInterstitial(kPlacementMainMenu);
    services().platform->quit();
}

void MainMenu::MoreFunBtn() {
    services().platform->openAddress(moreGamesPage.url);
}

// --- ExitDialog -------------------------------------------------------------------------------------

void ExitDialog::describe(engine::Describe<ExitDialog>& d) {
    d.field("_adsImage", &ExitDialog::_adsImage)
        .required()
        .field("adsArray", &ExitDialog::adsArray)
        .required();
    d.field("random", &ExitDialog::random);
    d.op("OnAdsButtonClick", &ExitDialog::OnAdsButtonClick);
}

void ExitDialog::onEnable() {
    if (adsArray.empty()) return; // a scene without promoted apps shows the dialog without one
    // The pick is kept in a field so that OnAdsButtonClick opens the page of the very app whose
    // picture is on show. A new one is drawn each time the dialog is enabled.
    random = services().random.range(0, static_cast<int>(adsArray.size()));
    // The result is tested before use because the index may not fit the array; the picture is then
    // left as it was.
    const auto* app = engine::checkedAt(*this, "adsArray", adsArray, random, "random");
    if (engine::Image* image = _adsImage.get(); image && app) image->picture = app->_image;
}

void ExitDialog::OnAdsButtonClick() {
    if (const auto* app = engine::checkedAt(*this, "adsArray", adsArray, random, "random"))
        services().platform->openAddress(app->_url.url);
}

// --- LevelSelect ------------------------------------------------------------------------------------

void LevelSelect::describe(engine::Describe<LevelSelect>& d) {
    d.staticField("selectedCharacter", &LevelSelect::selectedCharacter);
    d.field("levelSelection", &LevelSelect::levelSelection)
        .required()
        .field("characterSelection", &LevelSelect::characterSelection)
        .required()
        .field("Load_Screen", &LevelSelect::Load_Screen)
        .required()
        .field("Locked", &LevelSelect::Locked)
        .field("LevelButtons", &LevelSelect::LevelButtons)
        .field("FillBar", &LevelSelect::FillBar)
        .required();
    d.op("LevelStatus", &LevelSelect::LevelStatus)
        .op("LevelSelection", &LevelSelect::LevelSelection)
        .op("LevelSelectionBack", &LevelSelect::LevelSelectionBack)
        .op("PlayLevel", &LevelSelect::PlayLevel)
        .op("BackBtn", &LevelSelect::BackBtn)
        .op("GameQuit", &LevelSelect::GameQuit)
        .op("ShowAds", &LevelSelect::ShowAds);
}

void LevelSelect::onEnable() {
    setFill(0.f);
    LevelStatus();
    AdInitializer::requestInterstitial(kPlacementSelection);
}

void LevelSelect::onFrameTick() {
    if (backKeyHeld(services())) {
        // The main menu polls the same key, so a press left unconsumed could open its exit dialog
        // on arrival.
        services().input.consume(engine::Key::Back);
        world().scenes().loadScene(kMainMenuScene);
    }
    // Empty until LevelStart begins the load, so the bar stays at the 0 that onEnable gave it.
    if (!async) return;
    // Shown full from ninety percent, where a background load waits to be activated.
    setFill(async->progress() >= 0.9f ? 1.f : async->progress());
}

void LevelSelect::setFill(float value) {
    if (engine::Slider* bar = FillBar.get()) bar->setValue(value);
}

// Only locks, never unlocks: buttons have to be interactable in the scene to begin with. With
// Level() at 3, buttons 0 to 2 are left alone and those from 3 on are switched off. With Locked
// unset nothing is changed.
void LevelSelect::LevelStatus() {
    const int unlocked = Preferences::Instance().Level();
    for (std::size_t i = 0; i < LevelButtons.size(); ++i)
        if (static_cast<int>(i) >= unlocked && Locked)
            if (engine::Button* button = LevelButtons[i].get()) {
                button->interactable = false;
                // A padlock the scene may put on the button says why it does not answer.
                if (const engine::Entity lock = button->entity().transform().find("Lock"))
                    lock.setActive(true);
            }
}

// Takes the character's number, despite the name, and moves on from the character panel to the
// level panel. LevelSelectionBack swaps the panels back but keeps the number.
void LevelSelect::LevelSelection(int i) {
    selectedCharacter = i;
    characterSelection.setActive(false);
    levelSelection.setActive(true);
}

void LevelSelect::LevelSelectionBack() {
    AdInitializer::requestInterstitial(kPlacementSelection);
    levelSelection.setActive(false);
    characterSelection.setActive(true);
}

void LevelSelect::PlayLevel(int level) {
    // Set before the load starts, so the values are in place whenever the gameplay scene begins to
    // read them.
    GameManager::Instance().CurrentLevel = level;
    GameManager::Instance().SessionStatus = 1;
    Load_Screen.setActive(true);
    startSequence(LevelStart());
}

engine::Sequence LevelSelect::LevelStart() {
    async = world().scenes().loadSceneAsync(kGameplayScene);
    Load_Screen.setActive(true);
    // Nothing follows the wait; meanwhile onFrameTick reads the same async to move the bar.
    co_await engine::waitUntil([this] { return async->isDone(); });
}

// Leaves for the same scene as the back key, but requests an ad first, which the key does not.
void LevelSelect::BackBtn() {
    AdInitializer::requestInterstitial(kPlacementSelection);
    world().scenes().loadScene(kMainMenuScene);
}

void LevelSelect::GameQuit() {
    AdInitializer::requestInterstitial(kPlacementSelection);
    services().platform->quit();
}

// --- LoadMainMenu -----------------------------------------------------------------------------------

void LoadMainMenu::onEnable() {
    const int scene = GlobalEngine::currentScene;
    // Only 1 to 4 name a level scene: 3 loads "Level3", while 0 or 5 stays in the current scene.
    if (scene < 1 || scene > 4) return;
    world().scenes().loadScene(fmt::format("Level{}", scene));
}

} // namespace game
