// Which power buttons of the gameplay HUD each hero has: scene data lists them per hero, in the order
// of the spawner's heroes, and the chosen hero's are shown when the scene starts. The others stay as
// the scene has them (hidden), so a hero without flight never gets the fly button.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/reflect/describe.h"
#include "engine/ui/button.h"

#include <vector>

namespace game {

struct HeroButtons {
    std::vector<engine::Ref<engine::Button>> buttons;

    static void describe(engine::Describe<HeroButtons>& d) { d.field("buttons", &HeroButtons::buttons); }
};

class PowerButtons : public engine::Behaviour {
public:
    std::vector<HeroButtons> heroes; // indexed by LevelSelect.selectedCharacter

    void onEnable();

    static void describe(engine::Describe<PowerButtons>& d) { d.field("heroes", &PowerButtons::heroes); }
};

} // namespace game
