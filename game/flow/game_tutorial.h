// A tutorial of message panels in a fixed order: completing a message's step hides it, and the next
// shows three seconds of game time later.
#pragma once

#include "engine/core/behaviour.h"

#include <vector>

namespace game {

class GameTutorial : public engine::Behaviour {
public:
    std::vector<engine::Entity> Instruction;
    engine::Entity MsgPanel;
    bool nextMsg = false;
    int x = 0;

    void onEnable();
    void ShowInstruction(int count);
    engine::Sequence NextMessage(int count);
    static void describe(engine::Describe<GameTutorial>& d);
};

// Starts a melee enemy's AI a moment (in game time) after the enemy itself.
class ActiveScripts : public engine::Behaviour {
public:
    void onEnable();
    engine::Sequence EnableAI();
};

} // namespace game
