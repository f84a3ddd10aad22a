// The privacy-policy consent panel: shown until the player accepts, then it hides itself (except the
// copy opened from a menu to read the policy again).
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/asset_ref.h"

namespace game {

class PrivacyPolicy : public engine::Behaviour {
public:
    // Publisher brands; the policy page opens only for a build that sets one of them.
    bool publisherOne = false;
    bool publisherTwo = false;
    bool publisherThree = false;
    bool menu = false;
    engine::Address policyPage;

    static constexpr const char* kAcceptedKey = "Accepted";

    void onEnable();
    void onAccept();
    void PP();
    static void describe(engine::Describe<PrivacyPolicy>& d);
};

} // namespace game
