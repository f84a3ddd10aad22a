// The automation runner: plays a scenario (a JSON list of steps) against a world headless - load scenes,
// advance time, inject input, call operations, set and read fields, check expectations - and prints
// what it is asked to as JSON lines. Integration tests, the headless demo and CI all drive the game so.
// Every step is one entry of one table; the format is documented in docs/automation.md.
#pragma once

#include "engine/core/entity.h"
#include "engine/log/log.h"
#include "engine/reflect/class_info.h"
#include "engine/reflect/read_context.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// What one scenario may ask for; docs/automation.md lists them. A value past one is refused with an
// error naming the step and field, never clamped: a run is bounded in time and memory whatever it says.
inline constexpr std::size_t kMaxScenarioBytes = 16u << 20;
inline constexpr int kMaxScenarioDepth = 64;              // nested lists and objects
inline constexpr std::int64_t kMaxStepFrames = 1'000'000; // frames one step runs, its inner steps included
inline constexpr std::int64_t kMaxInnerSteps = 1'000'000; // inner steps one repeat or until runs
inline constexpr double kMaxStepSeconds = 3600.0;         // seconds one step advances, or a removal waits
inline constexpr double kMaxTimeScale = 100.0;

class World;
class Behaviour;
class Log;
struct Services;

// One step's fields, read strictly: a field of the wrong JSON type or a key no reader asked for is an
// error "field: message", and the step does nothing. Readers return nothing when the field is absent.
class StepArgs {
public:
    using Json = nlohmann::json;
    StepArgs(const Json& step, std::string kind) : m_step(step), m_kind(std::move(kind)) {}

    const std::string& kind() const { return m_kind; }
    const Json& json() const { return m_step; }
    bool has(std::string_view key);

    std::optional<std::string> text(std::string_view key, bool required = false);
    // A whole number that fits an int; 4294967297 is refused, not cut to 1.
    std::optional<int> integer(std::string_view key, bool required = false);
    // Any number that fits a float (every step narrows to one), as a double.
    std::optional<double> number(std::string_view key, bool required = false);
    std::optional<bool> boolean(std::string_view key, bool required = false);
    const Json* any(std::string_view key, bool required = false);
    const Json* object(std::string_view key, bool required = false);
    const Json* array(std::string_view key, bool required = false);
    // [x, y] / [x, y, z] numbers.
    std::optional<std::vector<double>> numbers(std::string_view key, std::size_t count,
                                               bool required = false);

    void fail(std::string_view field, std::string_view message);
    // The first problem: a reader's, else a key no reader asked for; empty when the step is well formed.
    std::string check() const;

private:
    const Json* lookUp(std::string_view key, bool required);
    void wrongType(std::string_view key, const char* expected);

    const Json& m_step;
    std::string m_kind;
    std::set<std::string, std::less<>> m_known;
    std::string m_error;
};

class ScenarioRunner {
public:
    using Json = nlohmann::json;
    // A step handler returns an error "field: message", or an empty string on success.
    using StepHandler = std::function<std::string(StepArgs& step, ScenarioRunner& runner)>;
    // Reads engine state of a component that is not a registered field ("velocity" of a Rigidbody).
    using StateReader = std::function<Json(const Behaviour& component)>;

    ScenarioRunner(World& world, std::ostream& out);
    ~ScenarioRunner();
    ScenarioRunner(const ScenarioRunner&) = delete;
    ScenarioRunner& operator=(const ScenarioRunner&) = delete;

    // Adds a step known by its word (the step's key); other layers add theirs ("press", "ads"...).
    void addStep(std::string key, StepHandler handler);
    void addState(std::string className, std::string name, StateReader reader);
    // A record outside the world read and set as {"get": NAME, "field": F} ("gameState").
    void addRecord(std::string name, const RecordInfo& info, std::function<void*()> object);
    // An operation of no entity ("Preferences.Reset"), for {"callGlobal": NAME}.
    void addGlobal(std::string name, std::function<void()> operation);

    // Runs every step; returns 0 when all ran and every expectation held, 1 otherwise, 2 for a
    // scenario that could not be read.
    int run(const Json& scenario, const std::string& file);
    // Reads the file first: not JSON, a key given twice in one object, nesting deeper than
    // kMaxScenarioDepth or a file larger than kMaxScenarioBytes is exit 2 naming the step.
    int runFile(const std::string& path);
    // The same for a scenario's text already in memory (file names it in messages).
    int runText(std::string_view text, const std::string& file);

    World& world() { return m_world; }
    const std::string& file() const { return m_file; }
    void emit(Json line);
    // The entity at the step's path, active or not.
    Entity entityAt(StepArgs& step, std::string_view key, std::string& error) const;
    Behaviour* componentOf(Entity e, StepArgs& step, std::string& error) const;
    Entity findAny(std::string_view path) const;
    int failures() const { return m_failures; }
    // The log lines written since the runner started (the platform's too).
    const std::vector<std::string>& logLines() const { return m_capture.lines(); }
    // Runs one step (an inner step of repeat or until); "steps[2]: ..." errors.
    std::string runStep(const Json& step);
    // While quiet, successful expectations print nothing (until polls them).
    bool quiet() const { return m_quiet; }
    // Lower budgets for a fuzzer, which must spend its time on inputs rather than frames.
    void limitSteps(std::int64_t framesPerStep, std::int64_t innerSteps);
    // Frames the current top-level step may still run (kMaxStepFrames in all, inner steps included).
    std::int64_t framesLeft() const;
    // Advances one frame if the step's budget allows; otherwise an error "field: ..." naming the limit.
    std::string frame(std::string_view field);

    // A value quoted in a message: UTF-8 safe, cut to maxChars, so a message never carries a huge value.
    static std::string excerpt(const Json& value, std::size_t maxChars = 120);

    // A hash of the whole world state: entities, placements, fields, clocks and the random state.
    static std::uint64_t stateHash(World& world);
    static Json describeWorld(World& world);

    struct ProbeCall {
        std::string component; // empty for a message to the entity
        std::string op;
        Json arg;
        std::int64_t frame = 0;
    };
    const std::vector<ProbeCall>* probeOf(Entity e) const;

private:
    struct State {
        std::string className;
        std::string name;
        StateReader reader;
    };
    struct Record {
        const RecordInfo* info;
        std::function<void*()> object;
    };
    void addEngineSteps();
    std::string stepKind(const Json& step, std::string& error) const;
    std::string readTarget(StepArgs& a, std::string_view key, Json& value);
    std::string writeTarget(StepArgs& a, std::string_view key, const Json& value);
    const FieldInfo* staticField(std::string_view qualified, std::string& error) const;
    std::string stepLoad(StepArgs& a);
    std::string stepCall(StepArgs& a);
    std::string stepExpect(StepArgs& a);
    std::string stepExpectCount(StepArgs& a);
    std::string stepUntil(StepArgs& a);
    std::string stepPrint(StepArgs& a);
    std::string stepInput(StepArgs& a);
    std::string stepCreate(StepArgs& a);
    ReadContext readContext(std::vector<DataError>& errors) const;

    World& m_world;
    std::ostream& m_out;
    Log* m_originalLog;
    Log* m_originalPlatformLog = nullptr;
    CaptureLog m_capture;
    TeeLog m_tee;
    std::map<std::string, StepHandler, std::less<>> m_steps;
    std::vector<State> m_states;
    std::map<std::string, Record, std::less<>> m_records;
    std::map<std::string, std::function<void()>, std::less<>> m_globals;
    std::map<std::uint64_t, std::vector<ProbeCall>> m_probes; // by entity id
    std::size_t m_logSeen = 0;
    int m_failures = 0;
    std::string m_file;
    std::size_t m_stepIndex = 0;
    std::int64_t m_stepFirstFrame = 0;
    std::int64_t m_innerSteps = 0;
    std::int64_t m_maxStepFrames = kMaxStepFrames;
    std::int64_t m_maxInnerSteps = kMaxInnerSteps;
    bool m_quiet = false;
};

} // namespace engine
