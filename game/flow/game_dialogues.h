// The gameplay scene's panels and texts that the level manager shows and fills.
#pragma once

#include "engine/core/entity.h"
#include "engine/reflect/describe.h"
#include "engine/ui/text.h"

namespace game {

struct Game_Dialogues {
    engine::Entity LevelComplete;
    engine::Entity FinalComplete;
    engine::Entity LevelFailed;
    engine::Entity GameExit;
    engine::Entity Instruction_Panel;
    engine::Entity LoadingScreen;
    engine::Entity Timer;
    engine::Ref<engine::Text> Timer_txt;
    engine::Ref<engine::Text> InstructionText;

    static void describe(engine::Describe<Game_Dialogues>& d) {
        d.field("LevelComplete", &Game_Dialogues::LevelComplete).required();
        d.field("FinalComplete", &Game_Dialogues::FinalComplete).required();
        d.field("LevelFailed", &Game_Dialogues::LevelFailed).required();
        d.field("GameExit", &Game_Dialogues::GameExit);
        d.field("Instruction_Panel", &Game_Dialogues::Instruction_Panel).required();
        d.field("LoadingScreen", &Game_Dialogues::LoadingScreen).required();
        d.field("Timer", &Game_Dialogues::Timer).required();
        d.field("Timer_txt", &Game_Dialogues::Timer_txt).required();
        d.field("InstructionText", &Game_Dialogues::InstructionText).required();
    }
};

} // namespace game
