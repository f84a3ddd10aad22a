#include "game/hero/power_buttons.h"

#include "engine/core/checked_index.h"
#include "engine/core/world.h"
#include "game/flow/level_select.h"

namespace game {

void PowerButtons::onEnable() {
    const HeroButtons* hero = engine::checkedAt(*this, "heroes", heroes, LevelSelect::selectedCharacter,
                                                "LevelSelect.selectedCharacter");
    if (!hero) return;
    for (const engine::Ref<engine::Button>& b : hero->buttons)
        if (engine::Button* button = b.get()) button->entity().setActive(true);
}

} // namespace game
