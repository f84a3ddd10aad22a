// The hero chosen in the selection scene, carried into the gameplay scene. (The selection scene's own
// controller joins this class with the front-end scenes.)
#pragma once

#include "engine/core/behaviour.h"

namespace game {

class LevelSelect : public engine::Behaviour {
public:
    static inline int selectedCharacter = 0;
};

} // namespace game
