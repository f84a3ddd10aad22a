/*
 * Three separate components that ask the player something or open a page. The first two keep their
 * state in the preference store, so it lasts between runs: the policy panel reads an accepted flag
 * when enabled, and the rating dialog reads a count and the last answer to decide whether to show.
 * The third only ties a link to a button.
 */
#include "engine/core/world.h"
#include "engine/reflect/describe.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/button.h"
#include "game/flow/privacy_policy.h"
#include "game/flow/rating_dialog.h"

namespace game {

// --- PrivacyPolicy ----------------------------------------------------------------------------------

void PrivacyPolicy::describe(engine::Describe<PrivacyPolicy>& d) {
    d.field("publisherOne", &PrivacyPolicy::publisherOne)
        .field("publisherTwo", &PrivacyPolicy::publisherTwo)
        .field("publisherThree", &PrivacyPolicy::publisherThree)
        .field("menu", &PrivacyPolicy::menu)
        .field("policyPage", &PrivacyPolicy::policyPage);
    d.op("onAccept", &PrivacyPolicy::onAccept).op("PP", &PrivacyPolicy::PP);
}

void PrivacyPolicy::onEnable() {
    // A missing key reads as 0, not accepted, so a new player sees the panel. With menu set the
    // panel stays open even after acceptance.
    if (services().prefs->getInt(kAcceptedKey, 0) == 1 && !menu) entity().setActive(false);
}

void PrivacyPolicy::onAccept() {
    services().prefs->setInt(kAcceptedKey, 1);
    entity().setActive(false);
    // Goes by scene index, so the scene to show next must directly follow this one in the scene
    // order.
    world().scenes().loadScene(world().scenes().activeIndex() + 1);
}

void PrivacyPolicy::PP() {
    // Any one of the flags opens the same page; with none set the panel just closes. Acceptance is
    // not recorded here.
    if (publisherOne || publisherTwo || publisherThree) services().platform->openAddress(policyPage.url);
    entity().setActive(false);
}

// --- RatingDialog -----------------------------------------------------------------------------------

void RatingDialog::describe(engine::Describe<RatingDialog>& d) {
    d.field("RateUsDilog", &RatingDialog::RateUsDilog)
        .required()
        .field("storePage", &RatingDialog::storePage);
    d.op("showDilaog", &RatingDialog::showDilaog)
        .op("HideDilaog", &RatingDialog::HideDilaog)
        .op("eventHandler", &RatingDialog::eventHandler);
}

void RatingDialog::onEnable() {
    engine::PreferenceStore& prefs = *services().prefs;
    RateUsDilog.setActive(false);
    const int count = prefs.getInt(PREF_NO_OF_TIMES_PLAYED, 0) + 1;
    prefs.setInt(PREF_NO_OF_TIMES_PLAYED, count);
    const int answer = prefs.getInt(PREF_RATING_RESPONSE, RATING_RESPONSE_LATER);
    // With no stored answer the response defaults to later, so the dialog first shows on the third
    // enable. After a no it takes six, after a yes ten.
    const bool due = (count == 10 && answer == RATING_RESPONSE_RATEUS) ||
                     (count == 3 && answer == RATING_RESPONSE_LATER) ||
                     (count == 6 && answer == RATING_RESPONSE_NO);
    if (!due) return;
    RateUsDilog.setActive(true);
    // Restarts the count on showing, not on answering: a dialog left unanswered returns after the
    // same number of enables.
    prefs.setInt(PREF_NO_OF_TIMES_PLAYED, 0);
}

void RatingDialog::showDilaog() {
    RateUsDilog.setActive(true);
}

void RatingDialog::HideDilaog() {
    RateUsDilog.setActive(false);
}

void RatingDialog::eventHandler(const std::string& btnTag) {
    const int answer = btnTag == "yes"     ? RATING_RESPONSE_RATEUS
                       : btnTag == "later" ? RATING_RESPONSE_LATER
                       : btnTag == "no"    ? RATING_RESPONSE_NO
                                           : 0;
    // 0 stands for an unknown tag, which neither stores nor closes anything, so no response
    // constant may be 0.
    if (answer == 0) return;
    services().prefs->setInt(PREF_RATING_RESPONSE, answer);
    if (answer == RATING_RESPONSE_RATEUS) services().platform->openAddress(storePage.url);
    HideDilaog();
}

// --- RateUsScript -----------------------------------------------------------------------------------

void RateUsScript::describe(engine::Describe<RateUsScript>& d) {
    d.field("Link", &RateUsScript::Link);
    d.op("openLink", &RateUsScript::openLink);
}

void RateUsScript::onEnable() {
    // Enabling can happen many times; without this guard each would add a listener and one click
    // would open the page repeatedly. If no parent button is found, the next enable looks again.
    if (m_listening) return;
    if (auto* button = entity().getComponentInParent<engine::Button>()) {
        button->addListener([this] { openLink(); });
        m_listening = true;
    }
}

void RateUsScript::openLink() {
    services().platform->openAddress(Link.url);
}

} // namespace game
