// Every runner step through the runner itself: each case is a scenario that must pass, or fail with the
// message a user would read.
#include "app/automation_steps.h"
#include "engine/automation/scenario_runner.h"
#include "engine/scene/content.h"
#include "support/game_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// The exit code starts at -1, which no case here expects, so a result that was never filled in
// cannot pass for an outcome.
struct Run {
    int exitCode = -1;
    std::string output;
};

// The steps are the inside of {"steps": [...]}; the file is written out so the reader's checks run too.
Run runSteps(const std::string& steps, const std::function<void(engine::ScenarioRunner&)>& extra = {}) {
    test::GameWorld game;
    std::ostringstream out;
    engine::ScenarioRunner runner(game.world(), out);
    // The game's steps are put on the runner before the file is read. GameSteps is a named local,
    // so it lives until the function returns.
    const game::GameSteps gameSteps(runner, game.systems());
    if (extra) extra(runner);
    // The process id keeps test processes running side by side from overwriting each other's
    // scenario. Within one process the name stays the same, so runs must not overlap.
    const auto file = std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-steps.json");
    // The stream is a temporary: it is destroyed, and so flushed and closed, at the end of this
    // statement, before runFile opens the file.
    std::ofstream(file) << "{\"steps\": [" << steps << "]}";
    Run run;
    run.exitCode = runner.runFile(file.string());
    run.output = out.str();
    // The error texts as a reader sees them, unescaped.
    std::istringstream lines(run.output);
    // Quotes inside an error are escaped in the JSON output. Appending the plain text lets a case
    // search for its wording with ordinary quotes. The stream reads its own copy, so the appended
    // text is not read back in.
    for (std::string line; std::getline(lines, line);) {
        // With exceptions turned off, a line that is not JSON parses to a discarded value, which
        // is no object and is passed over.
        const auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.contains("error")) run.output += "\n" + j["error"].get<std::string>();
    }
    std::filesystem::remove(file);
    return run;
}

// The pointers own nothing: text built by lab() is a temporary that lives until the whole runCases
// statement is finished, so a case must not be kept beyond that call.
struct Case {
    const char* name;
    const char* steps;
    int exitCode;
    const char* printed; // a part of the output; for a failure, of its error line
};

// The checks are EXPECTs, so a failing case does not keep the later ones from running.
void runCases(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        const Run run = runSteps(c.steps);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.output;
        EXPECT_NE(run.output.find(c.printed), std::string::npos) << c.name << ": wanted " << c.printed << "\n"
                                                                 << run.output;
    }
}

// The text ends in a comma, so a step must follow it or the file would not be valid JSON. These
// two steps count as well: the first step a case adds is step 2 in an error message.
const char* const kLab = R"({"load": "test_lab"}, {"frames": 1}, )";

std::string lab(const char* steps) {
    return std::string(kLab) + steps;
}

} // namespace

// Steps are numbered from 0, so the unknown key row, which opens with a correct step, must be
// reported as step 1. Nested fields are named by their path: input.dwn inside an object, steps[0]
// (round 0) inside a repeat.
TEST(RunnerSteps, StepsThatAreBadDataNameTheStepAndTheField) {
    // The doubled key ends with 2 where the other rows end with 1. A parsed JSON object holds one
    // value per key, so the repetition has to be noticed while the text is being read.
    runCases({
        {"wrong type", R"({"frames": "ten"})", 1, "step 0: frames: expected a whole number, got text"},
        {"unknown key", R"({"frames": 1}, {"seconds": 1, "frame": 2})", 1,
         "step 1: frame: not a key of \"seconds\""},
        {"key twice", R"({"frames": 1}, {"expectPref": "level", "equals": 1, "equals": 2})", 2,
         "step 1: equals: the key is given twice"},
        {"two step words", R"({"frames": 1, "seconds": 1})", 1, "a step holds one step word"},
        {"no step word", R"({"frobnicate": 1})", 1, "step 0: unknown step {\"frobnicate\":1}"},
        {"nested key", R"({"input": {"key": "Space", "dwn": true}})", 1, "input.dwn: not a key of \"input\""},
        {"inside repeat", R"({"repeat": 2, "steps": [{"frames": -1}]})", 1, "steps[0] (round 0): frames:"},
    });
}

// Entities are addressed by path or by bare name, and the path follows a change of parent. In the
// setParent row /Target becomes /Player/Target, is placed relative to the player, and returns to
// /Target when the parent is null. Putting the player under its own hand is refused, as the
// hierarchy would form a loop.
TEST(RunnerSteps, EntitiesAndActivity) {
    // In the create row the step's own name wins over the X in the entity data, and the printed
    // path shows the new name under its parent. The tag count is 2 because the lab scene starts
    // with one Enemy and Ground is tagged as another.
    runCases({
        {"inactive entity expected inactive",
         R"({"load": "test_lab"}, {"setActive": "/Target", "value": false}, {"expect": "/Target", "active": false})",
         0, R"("ok":true)"},
        {"active entity expected inactive", R"({"load": "test_lab"}, {"expect": "/Target", "active": false})",
         1, "active: expected false, got true"},
        {"create, named and placed under a parent",
         R"({"load": "test_lab"}, {"create": {"name": "X", "components": [{"type": "SphereCollider"}]},
             "name": "PatrolBot", "tag": "Enemy", "layer": 8, "parent": "/Player", "position": [1, 2, 3]},
            {"expect": "/Player/PatrolBot", "property": "position", "equals": [1, 2, 3]},
            {"expect": "PatrolBot", "property": "tag", "equals": "Enemy"},
            {"expect": "PatrolBot", "property": "layer", "equals": 8})",
         0, R"("created":"/Player/PatrolBot")"},
        {"create from a template keeps the given name",
         R"({"load": "test_lab"}, {"create": "Spark", "name": "Sparkle"}, {"expectEntity": "/Sparkle"})", 0,
         R"("created":"/Sparkle")"},
        {"create with bad entity data", R"({"load": "test_lab"}, {"create": {"name": "X", "layer": 99}})", 1,
         "step 1: create: /X: layer: layer 99 is outside 0..31"},
        {"create with no such template", R"({"create": "NoSuchThing"})", 1, "create: no template named"},
        {"setParent and place locally",
         R"({"load": "test_lab"}, {"setParent": "/Target", "parent": "/Player", "keepWorld": false},
            {"place": "/Player/Target", "position": [0, 1, 0], "local": true},
            {"expect": "/Player/Target", "property": "localPosition", "equals": [0, 1, 0]},
            {"setParent": "/Player/Target", "parent": null}, {"expect": "/Target", "property": "parent", "equals": null})",
         0, R"("ok":true)"},
        {"setParent under itself",
         R"({"load": "test_lab"}, {"setParent": "/Player", "parent": "/Player/RightHand"})", 1,
         "parent: an entity cannot go under itself"},
        {"place with nothing to place", R"({"load": "test_lab"}, {"place": "/Player"})", 1,
         "position: is missing"},
        {"addComponent and setTag",
         R"({"load": "test_lab"}, {"addComponent": "/Ground", "component": "AudioSource", "fields": {"loop": true}},
            {"setTag": "/Ground", "value": "Enemy"}, {"expect": "/Ground", "component": "AudioSource", "field": "loop", "equals": true},
            {"expectCount": "entities", "tag": "Enemy", "equals": 2})",
         0, R"("ok":true)"},
        {"addComponent of a misspelt field",
         R"({"load": "test_lab"}, {"addComponent": "/Ground", "component": "AudioSource", "fields": {"lop": true}},
            {"expect": "/Ground", "component": "AudioSource", "has": false})",
         1, "fields.lop: AudioSource has no field lop"},
        {"has and enabled",
         R"({"load": "test_lab"}, {"expect": "/Player", "component": "DemageEnemy", "has": true})", 1,
         "has: expected true, got false"},
    });
}

// A field may carry an index or a part name: center[1] and center.y are the same number, and
// center[3] is refused because the three parts have the indexes 0 to 2. Names such as velocity and
// isPlaying are engine state, not declared fields, yet they are read with the same step.
TEST(RunnerSteps, ValuesComparisonsAndEngineState) {
    // In the tolerance row the health is 100 and the wanted value 99, a distance of 1 against an
    // allowed 0.5, so it fails. The game-state row writes selectedCharacter through the record and
    // reads it back as a static of LevelSelect, so both names must lead to one value. An until
    // that runs out reports the frames tried and the last failure of its inner step.
    runCases({
        {"an array element and a vector part",
         lab(R"({"expect": "/MeleeEnemy1", "component": "CapsuleCollider", "field": "center[1]", "equals": 0.9},
                {"expect": "/MeleeEnemy1", "component": "CapsuleCollider", "field": "center.y", "between": [0.8, 1]})")
             .c_str(),
         0, R"("ok":true)"},
        {"an element past the end",
         lab(R"({"get": "/MeleeEnemy1", "component": "CapsuleCollider", "field": "center[3]"})").c_str(), 1,
         "field: index 3 is outside the list of 3"},
        {"a falling body's velocity",
         lab(R"({"frames": 10}, {"expect": "/Target", "component": "Rigidbody", "field": "velocity[1]", "less": -1},
                {"expect": "/Target", "component": "Rigidbody", "field": "isKinematic", "equals": false})")
             .c_str(),
         0, R"("ok":true)"},
        {"greater fails",
         lab(R"({"expect": "/Target", "component": "Rigidbody", "field": "velocity[1]", "greater": 0})")
             .c_str(),
         1, "greater: expected greater than 0"},
        {"between fails",
         lab(R"({"expect": "/MeleeEnemy1", "component": "MeleeEnemyAI", "field": "currentHealth", "between": [0, 50]})")
             .c_str(),
         1, "between: expected between 0 and 50, got 100"},
        {"tolerance",
         lab(R"({"expect": "/MeleeEnemy1", "component": "MeleeEnemyAI", "field": "currentHealth", "equals": 99, "tolerance": 0.5})")
             .c_str(),
         1, "equals: expected 99, got 100"},
        {"engine state that is no field",
         lab(R"({"expect": "/Target", "component": "AudioSource", "field": "isPlaying", "equals": false})")
             .c_str(),
         0, R"("ok":true)"},
        {"a field nobody has",
         lab(R"({"get": "/Target", "component": "Rigidbody", "field": "speed"})").c_str(), 1,
         "field: Rigidbody has no field speed (engine state: velocity, angularVelocity, isSleeping)"},
        {"statics", R"({"expect": "static", "field": "DemageEnemy.isPunch", "equals": true},
                      {"set": "static", "field": "DemageEnemy.isPunch", "value": false},
                      {"expect": "static", "field": "DemageEnemy.isPunch", "equals": false},
                      {"expect": "static", "field": "SpawnPrefabs.hitPoint", "equals": [0, 0, 0]})",
         0, R"("ok":true)"},
        {"a static that is not registered", R"({"get": "static", "field": "DemageEnemy.isKick"})", 1,
         "DemageEnemy has no registered static isKick (it has: isPunch, enemyDEtectedOnHit)"},
        {"the game-state record",
         R"({"set": "gameState", "field": "GameStatus", "value": "Loose"}, {"gameState": {"CurrentLevel": 3, "selectedCharacter": 2}},
            {"expect": "gameState", "field": "GameStatus", "equals": "Loose"},
            {"expect": "gameState", "field": "CurrentLevel", "equals": 3},
            {"expect": "static", "field": "LevelSelect.selectedCharacter", "equals": 2},
            {"expect": "gameState", "field": "playerhealthamount", "equals": 100})",
         0, R"("ok":true)"},
        {"a game-state value of the wrong type",
         R"({"set": "gameState", "field": "CurrentLevel", "value": "three"})", 1,
         "value: expected int, got text"},
        {"until holds",
         lab(R"({"until": {"expect": "/Target", "component": "Rigidbody", "field": "velocity[1]", "less": -1}, "limit": 60})")
             .c_str(),
         0, R"("until":"expect")"},
        {"until runs out",
         lab(R"({"until": {"expect": "/Target", "property": "active", "equals": false}, "limit": 3})")
             .c_str(),
         1, "until: not met after 3 frame(s): equals: expected false, got true"},
    });
}

// A probe must be set before the calls it is to see. A direct call is recorded with its component,
// Blinker, and a message with an empty one, as it is addressed to the entity. An expected entry
// compares the keys it gives: the first leaves out the argument and the second the operation, yet
// both match.
TEST(RunnerSteps, CallsProbesAndCounts) {
    // Arguments must agree with the operation in number and type: LevelSelection takes one int, so
    // two ints fail, and so does the text "2", which is not converted. An unknown kind of count is
    // an error even when 0 is expected, so a misspelt word cannot pass as nothing found.
    runCases({
        {"probe records calls and messages",
         R"({"load": "sample"}, {"probe": "/Clock"}, {"call": "/Clock", "component": "Blinker", "op": "Blink"},
            {"message": "/Clock", "op": "Blink", "arg": 2},
            {"expectCalls": "/Clock", "equals": [{"component": "Blinker", "op": "Blink"}, {"component": "", "arg": 2}]},
            {"expectCount": "calls", "of": "/Clock", "op": "Blink", "equals": 2})",
         0, R"("probe":"/Clock")"},
        {"probe sees what was not called",
         R"({"load": "sample"}, {"probe": "/Clock"}, {"expectCalls": "/Clock", "equals": [{"op": "Blink"}]})",
         1, "expectCalls: expected [{\"op\":\"Blink\"}], got []"},
        {"typed arguments",
         R"({"load": "selection"}, {"call": "/SelectController", "component": "LevelSelect", "op": "LevelSelection", "args": [{"int": 2}]},
            {"expect": "static", "field": "LevelSelect.selectedCharacter", "equals": 2})",
         0, R"("ok":true)"},
        {"too many arguments",
         R"({"load": "selection"}, {"call": "/SelectController", "component": "LevelSelect", "op": "LevelSelection", "args": [{"int": 2}, {"int": 3}]})",
         1, "args: LevelSelect.LevelSelection takes 1 argument(s) (int), given 2"},
        {"an argument of the wrong type",
         R"({"load": "selection"}, {"call": "/SelectController", "component": "LevelSelect", "op": "LevelSelection", "args": [{"text": "2"}]})",
         1, "arg: LevelSelect.LevelSelection expects int, got text"},
        {"counts",
         lab(R"({"expectCount": "entities", "component": "MeleeEnemyAI", "equals": 1},
                         {"expectCount": "sequences", "equals": 0}, {"expectCount": "log", "contains": "Here ending", "equals": 0})")
             .c_str(),
         0, R"("expectCount":"log")"},
        {"a count that is off", lab(R"({"expectCount": "entities", "tag": "Enemy", "greater": 1})").c_str(),
         1, "greater: expected greater than 1, got 1"},
        {"a count of nothing known", R"({"expectCount": "bananas", "equals": 0})", 1,
         "expectCount: \"bananas\" is one of"},
    });
}

// A null in equals means that the preference is absent, which is how a delete and a reset are
// checked. A value of 2.5 is refused, not rounded. In the skip row the second skip fails as step
// 2, since the first has already ended the video.
TEST(RunnerSteps, PlatformPreferencesAdsAndLoading) {
    // The held load waits at a progress of 0.9 with the old scene, index 2, still current after 30
    // frames. Once released, scene 3 may take up to 5 frames to arrive, hence the until. The
    // progress check has a tolerance because 0.9 has no exact binary form.
    runCases({
        {"an address opened by the game is in the one log",
         R"({"load": "menu"}, {"call": "/MenuController", "component": "MainMenu", "op": "MoreFunBtn"},
            {"expectCount": "log", "contains": "Open address: ", "equals": 1})",
         0, R"("ok":true)"},
        {"preferences seeded and deleted",
         R"({"setPref": "level", "value": 3}, {"expectPref": "level", "equals": 3}, {"deletePref": "level"},
            {"expectPref": "level", "equals": null})",
         0, R"("ok":true)"},
        {"a preference that is not an integer", R"({"setPref": "level", "value": 2.5})", 1,
         "value: expected a whole number, got float"},
        {"the preferences reset",
         R"({"setPref": "coins", "value": 40}, {"callGlobal": "Preferences.Reset"}, {"expectPref": "coins", "equals": null})",
         0, R"("ok":true)"},
        {"a game-wide operation that does not exist", R"({"callGlobal": "Preferences.Wipe"})", 1,
         "callGlobal: no operation Preferences.Wipe (there are: Preferences.Load, Preferences.Reset, "
         "Preferences.Save)"},
        {"the screen size", R"({"screen": [800, 600]}, {"expect": "screen", "equals": [800, 600]})", 0,
         R"("ok":true)"},
        {"a screen of no size", R"({"screen": [0, 600]})", 1,
         "screen: width and height are whole numbers of 1..16384, got 0"},
        {"a rewarded video watched to the end",
         R"({"rewarded": "show", "placement": 4}, {"rewarded": "complete"},
            {"expectAds": [{"kind": "rewarded", "placement": 4, "shown": true}]})",
         0, R"("ok":true)"},
        {"a rewarded video skipped, then nothing to skip",
         R"({"rewarded": "show"}, {"rewarded": "skip"}, {"rewarded": "skip"})", 1,
         "step 2: rewarded: no rewarded video is showing to skip"},
        {"a background load held before it activates",
         R"({"load": "selection"}, {"holdLoad": true},
            {"call": "/SelectController", "component": "LevelSelect", "op": "PlayLevel", "arg": 1}, {"frames": 30},
            {"expect": "scene", "equals": 2}, {"expect": "loadProgress", "equals": 0.9, "tolerance": 1e-4},
            {"holdLoad": false}, {"until": {"expect": "scene", "equals": 3}, "limit": 5})",
         0, R"("until":"expect")"},
    });
}

// A contact step queues the contact, and the handlers run in the following physics tick. The first
// row therefore reads the static twice: still false straight after the step, true after one tick.
TEST(RunnerSteps, ContactsReachTheShapesInTheNextPhysicsTick) {
    // A contact for a shape that is off is dropped with a log line, so a scenario can tell this
    // from a handler that did nothing. The two rows with 7 ticks fix the count from both sides: 7
    // passes and 8 fails. With the time scale at 0 no tick would come, so asking for one is an
    // error.
    runCases({
        {"a trigger enter on the hand",
         lab(R"({"contact": "enter", "between": ["/Player/RightHand", "/MeleeEnemy1"]},
                {"expect": "static", "field": "DemageEnemy.enemyDEtectedOnHit", "equals": false},
                {"physicsTicks": 1},
                {"expect": "static", "field": "DemageEnemy.enemyDEtectedOnHit", "equals": true},
                {"expect": "/Player/RightHand", "component": "BoxCollider", "enabled": false})")
             .c_str(),
         0, R"("ok":true)"},
        {"a shape that is not there",
         lab(R"({"contact": "enter", "between": ["/Player/RightHand", "/MeleeEnemy1/Head"]})").c_str(), 1,
         "between: /MeleeEnemy1/Head has no collision shape"},
        {"a shape switched off hears nothing",
         lab(R"({"setEnabled": "/Player/RightHand", "component": "BoxCollider", "value": false},
                {"contact": "enter", "between": ["/Player/RightHand", "/MeleeEnemy1"]}, {"physicsTicks": 1},
                {"expect": "static", "field": "DemageEnemy.enemyDEtectedOnHit", "equals": false},
                {"expectLog": "contact: the BoxCollider of /Player/RightHand is off, no contact delivered"})")
             .c_str(),
         0, R"("ok":true)"},
        {"setEnabled on a component that is not there",
         lab(R"({"setEnabled": "/Player/RightHand", "component": "SphereCollider", "value": false})").c_str(),
         1, "component: /Player/RightHand has no SphereCollider"},
        {"a stay", lab(R"({"contact": "stay", "between": ["/Player/RightHand", "/MeleeEnemy1"]})").c_str(), 1,
         "the engine has no stay step"},
        {"exactly N physics ticks", R"({"physicsTicks": 7}, {"expect": "physicsTicks", "equals": 7})", 0,
         R"("value":7)"},
        {"N physics ticks, not more", R"({"physicsTicks": 7}, {"expect": "physicsTicks", "equals": 8})", 1,
         "equals: expected 8, got 7"},
        {"no physics while time stands still", R"({"timeScale": 0}, {"physicsTicks": 1})", 1,
         "physicsTicks: the time scale is 0"},
    });
}

TEST(RunnerSteps, LabScenesAreOutOfTheShippedBuildList) {
    std::vector<engine::DataError> errors;
    engine::Content content = engine::Content::load(std::string(GAME_SOURCE_DIR) + "/content", errors);
    EXPECT_FALSE(content.sceneIndex("test_lab"));
    // Taken before the lab scenes are added: shipped scenes hold the indexes 0 to shipped - 1, so
    // an index of at least shipped shows that test_lab was appended and their numbers did not
    // move.
    const std::size_t shipped = content.scenes().size();
    game::addLabScenes(content);
    // An ASSERT, because the next line dereferences the optional index.
    ASSERT_TRUE(content.sceneIndex("test_lab"));
    EXPECT_GE(*content.sceneIndex("test_lab"), static_cast<int>(shipped));
}
