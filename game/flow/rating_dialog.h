// The rating prompt on its own schedule: it counts activations of its scene and asks again after 3
// (no answer or "later"), 6 ("no") or 10 ("yes") of them.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/asset_ref.h"

#include <string>

namespace game {

class RatingDialog : public engine::Behaviour {
public:
    engine::Entity RateUsDilog;
    engine::Address storePage; // this game's page in the store

    static constexpr const char* PREF_RATING_RESPONSE = "RATING_RESPONSE";
    static constexpr const char* PREF_NO_OF_TIMES_PLAYED = "NO_OF_TIMES_PLAYED";
    static constexpr int RATING_RESPONSE_RATEUS = 1;
    static constexpr int RATING_RESPONSE_LATER = 2;
    static constexpr int RATING_RESPONSE_NO = 3;

    void onEnable();
    void showDilaog();
    void HideDilaog();
    void eventHandler(const std::string& btnTag);
    static void describe(engine::Describe<RatingDialog>& d);
};

// A button that opens the rating page.
class RateUsScript : public engine::Behaviour {
public:
    engine::Address Link;

    void onEnable();
    void openLink();
    static void describe(engine::Describe<RateUsScript>& d);

private:
    bool m_listening = false;
};

} // namespace game
