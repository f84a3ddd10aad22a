// The automation runner: plays a scenario (a JSON list of steps) against a world headless - load scenes,
// advance time, inject input, call operations, set and read fields, check expectations - and prints
// what it is asked to as JSON lines. Integration tests, the headless demo and CI all drive the game so.
// The format is documented in docs/automation.md.
#pragma once

#include "engine/core/entity.h"
#include "engine/log/log.h"
#include "engine/reflect/read_context.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace engine {

class World;
class Behaviour;

class ScenarioRunner {
public:
    using Json = nlohmann::json;
    // A step handler returns an error message, or an empty string on success.
    using StepHandler = std::function<std::string(const Json& step, ScenarioRunner& runner)>;

    ScenarioRunner(World& world, std::ostream& out);
    ~ScenarioRunner();
    ScenarioRunner(const ScenarioRunner&) = delete;
    ScenarioRunner& operator=(const ScenarioRunner&) = delete;

    // Lets other layers add steps ("press", "raycast", ...) under the step's first key.
    void addStep(std::string key, StepHandler handler);

    // Runs every step; returns 0 when all ran and every expectation held, 1 otherwise, 2 for a
    // scenario that could not be read.
    int run(const Json& scenario, const std::string& file);

    World& world() { return m_world; }
    void emit(Json line);
    Entity entityAt(const Json& step, const char* key, std::string& error) const;
    Behaviour* componentOf(Entity e, const Json& step, std::string& error) const;
    int failures() const { return m_failures; }

    // A hash of the whole world state: entities, placements, fields, clocks and the random state.
    static std::uint64_t stateHash(World& world);
    static Json describeWorld(World& world);

private:
    std::string stepKind(const Json& step) const;
    std::string runStep(const Json& step);
    std::string expect(const Json& step);
    std::string input(const Json& step);
    std::string print(const Json& step);

    World& m_world;
    std::ostream& m_out;
    Log* m_originalLog;
    CaptureLog m_capture;
    TeeLog m_tee;
    std::map<std::string, StepHandler, std::less<>> m_steps;
    std::size_t m_logSeen = 0;
    int m_failures = 0;
    std::string m_file;
    std::size_t m_stepIndex = 0;
};

} // namespace engine
