// The start screen's tap to play, the main menu with its exit dialog of promoted apps, and the loader
// of the named level scenes.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/asset_ref.h"
#include "engine/ui/image.h"

#include <string>
#include <vector>

namespace game {

class TaptoPlayScript : public engine::Behaviour {
public:
    void LoadMenuScene();
    static void describe(engine::Describe<TaptoPlayScript>& d);
};

class MainMenu : public engine::Behaviour {
public:
    engine::Entity RateUs;
    engine::Entity ExitDialog;
    engine::Address moreGamesPage;

    static constexpr int kMenuFrameRate = 60;

    void onEnable();
    void onFrameTick();
    void PlayBtn();
    void Exit();
    void MoreFunBtn();
    static void describe(engine::Describe<MainMenu>& d);
};

// One promoted app of the exit dialog.
struct Ads {
    engine::PictureRef _image;
    engine::Address _url;
    std::string BundleId;

    static void describe(engine::Describe<Ads>& d) {
        d.field("_image", &Ads::_image).field("_url", &Ads::_url).field("BundleId", &Ads::BundleId);
    }
};

class ExitDialog : public engine::Behaviour {
public:
    engine::Ref<engine::Image> _adsImage;
    std::vector<Ads> adsArray;
    int random = 0;

    void onEnable(); // draws a new promoted app each time the dialog shows
    void OnAdsButtonClick();
    static void describe(engine::Describe<ExitDialog>& d);
};

class LoadMainMenu : public engine::Behaviour {
public:
    void onEnable();
};

} // namespace game
