// A tutorial of message panels in a fixed order: completing a message's step hides it, and the next
// shows three seconds of game time later.
#pragma once

#include "engine/core/behaviour.h"
#include "game/hero/spawn_prefabs.h"

#include <string>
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

// Completes a tutorial step when a named input button goes down, so the key that punches counts the same
// as the finger on the on-screen button (both hold the same input button).
class TutorialStepOnButton : public engine::Behaviour {
public:
    engine::Ref<GameTutorial> tutorial;
    std::string buttonName = "Punch";
    int step = 1;

    void onFrameTick();
    static void describe(engine::Describe<TutorialStepOnButton>& d);
};

// Completes a tutorial step when the hero's beam is out: the flight lesson is met by firing, not by the
// tap that takes off (which is a "Fire1" press as well).
class TutorialStepOnBeam : public engine::Behaviour {
public:
    engine::Ref<GameTutorial> tutorial;
    engine::Ref<SpawnPrefabs> spawner;
    int step = 3;

    void onFrameTick();
    static void describe(engine::Describe<TutorialStepOnBeam>& d);
};

// The tutorial that fits the chosen hero: each hero has its own powers, so each has its own lessons.
// Shows `tutorials[LevelSelect.selectedCharacter]` when its own entity shows.
class TutorialForHero : public engine::Behaviour {
public:
    std::vector<engine::Entity> tutorials;

    void onEnable();
    static void describe(engine::Describe<TutorialForHero>& d);
};

// Brings entities in when its own entity shows, and takes them out again when it hides only if
// `hideWith` is set: a tutorial message that introduces the fighters it talks about.
class ActivateWith : public engine::Behaviour {
public:
    std::vector<engine::Entity> targets;
    bool hideWith = false;

    void onEnable();
    void onDisable();
    static void describe(engine::Describe<ActivateWith>& d);
};

} // namespace game
