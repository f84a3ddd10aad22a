// One level of the gameplay scene: its content root, spawn point, objective count, optional countdown
// and mission text.
#pragma once

#include "engine/core/entity.h"
#include "engine/reflect/describe.h"

#include <string>

namespace game {

struct Level_Data {
    engine::Entity LevelObject;
    engine::Entity SpawnPoint;
    int Objective = 0;
    bool isTimeBased = false;
    float LevelTime = 0.f;
    std::string Instruction;

    static void describe(engine::Describe<Level_Data>& d) {
        d.field("LevelObject", &Level_Data::LevelObject).required();
        d.field("SpawnPoint", &Level_Data::SpawnPoint).required();
        d.field("Objective", &Level_Data::Objective);
        d.field("isTimeBased", &Level_Data::isTimeBased);
        d.field("LevelTime", &Level_Data::LevelTime);
        d.field("Instruction", &Level_Data::Instruction);
    }
};

} // namespace game
