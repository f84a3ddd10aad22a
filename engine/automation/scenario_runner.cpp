/*
 * Runs a scripted scenario against a World and prints results as one JSON object per line. Text
 * passes size, nesting, parse and duplicate-key checks before run() takes the top-level steps in
 * order. runStep() finds the step's one step word and calls its registered handler with a
 * StepArgs, which remembers the keys asked for so that check() can refuse the others. A handler
 * returns an empty string for success or an error text; a failed step is counted and the run goes
 * on. Frames and inner steps are budgeted per top-level step, so a handler that advances the world
 * must consult framesLeft().
 */
#include "engine/automation/scenario_runner.h"

#include "engine/core/world.h"
#include "engine/reflect/codec.h"
#include "engine/reflect/registry.h"
#include "engine/scene/content.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_reader.h"

#include <fmt/format.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>

namespace engine {

namespace {

// JSON text for a printed line or a message: bytes that are not UTF-8 (a file name, what the parser
// last read) are replaced, never thrown on.
std::string jsonText(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string excerpt(const Json& j, std::size_t maxChars = 120) {
    return ScenarioRunner::excerpt(j, maxChars);
}

// The step as its error line repeats it: whole when short, else an excerpt.
Json stepEcho(const Json& step) {
    constexpr std::size_t kMaxChars = 400;
    if (jsonText(step).size() <= kMaxChars) return step;
    // A long step turns into a JSON string here, so whoever reads the "at" value of an error line
    // must accept either the step object or a cut text.
    return excerpt(step);
}

// Flushed line by line, so a process reading the output sees each result as it happens, and a
// crash later in the run does not swallow the lines already written.
void printLine(std::ostream& out, const Json& line) {
    out << jsonText(line) << '\n';
    out.flush();
}

// Values are narrowed to float further on. 1e39 is a finite double but lies above FLT_MAX, about
// 3.4e38, so it is refused here; infinities and NaN fail the first test.
bool fitsFloat(double v) {
    return std::isfinite(v) && std::abs(v) <= static_cast<double>(FLT_MAX);
}

// Nesting is checked on the text before it is parsed, so no reader, printer or destructor walks a value
// 100,000 levels deep. The error names the step (an element of the top-level list) and the line.
std::string nestingError(std::string_view text) {
    // Depth 1 is the scenario object and depth 2 its list of steps, so a comma seen at depth 2
    // separates two steps. In {"steps": [{"frames": 1}, {"print": "]"}]} the comma between the two
    // objects moves the step number from 0 to 1, while the bracket inside the text is ignored.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    std::size_t line = 1;
    std::size_t step = 0;
    for (const char c : text) {
        if (c == '\n') ++line;
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxScenarioDepth)
                return fmt::format("{}nesting: lists and objects deeper than {} levels (line {})",
                                   depth > 2 ? fmt::format("step {}: ", step) : "", kMaxScenarioDepth, line);
        } else if (c == ']' || c == '}') {
            // Depth may drop below zero on unbalanced text; that is left for the parser, which
            // reports it as invalid JSON.
            --depth;
        } else if (c == ',' && depth == 2) {
            ++step;
        }
    }
    return {};
}

// Steps a list runs, repeats multiplied out, saturating past kMaxInnerSteps (the walk stays short too).
std::int64_t innerStepCount(const Json& steps) {
    std::int64_t total = 0;
    for (const Json& step : steps) {
        // A step costs 1 for itself and a repeat adds rounds times the inner cost. {"repeat": 3,
        // "steps": [A, B]} with two plain steps gives 1 + 3 * 2 = 7, and four rounds of an empty
        // list give 1 + 4 * 1 = 5.
        std::int64_t cost = 1;
        if (step.is_object() && step.contains("repeat") && step["repeat"].is_number_unsigned() &&
            step.contains("steps") && step["steps"].is_array()) {
            // Both factors are capped at kMaxInnerSteps + 1 before they are multiplied. The extra
            // one matters: it lets the caller tell "too many" from "exactly the limit". A negative
            // or mistyped repeat skips this branch and is refused when that step runs.
            const auto rounds =
                std::min<std::uint64_t>(step["repeat"].get<std::uint64_t>(), kMaxInnerSteps + 1);
            const std::int64_t inner = std::max<std::int64_t>(1, innerStepCount(step["steps"]));
            cost += static_cast<std::int64_t>(rounds) * inner;
        }
        total = std::min(total + cost, kMaxInnerSteps + 1);
        if (total > kMaxInnerSteps) break;
    }
    return total;
}

// "[json.exception.parse_error.101] parse error at line 1..." without the library's prefix.
std::string parseMessage(const char* what) {
    std::string text = what;
    if (text.starts_with("[json.exception.")) {
        // When the closing bracket is not found the message is passed on whole instead of being
        // cut at a guess.
        const auto close = text.find("] ");
        if (close != std::string::npos) text.erase(0, close + 2);
    }
    return text;
}

Json placementOf(const Entity& e) {
    const Transform t = e.transform();
    return {{"position", Codec<Vec3>::write(t.position())},
            {"rotation", Codec<Vec3>::write(t.eulerAngles())}};
}

Json componentJson(World& world, Behaviour& c) {
    const ClassInfo& info = world.classOf(c);
    Json fields = writeRecordFields(&c, info);
    return {{"type", info.name}, {"enabled", c.enabled()}, {"fields", std::move(fields)}};
}

// Produces a flat list with a parent ahead of its children; the hierarchy is readable from the
// paths. stateHash() hashes this output, so a changed order, an added key or a different number
// format changes the hashes of otherwise equal worlds.
void describeEntity(World& world, const Entity& e, Json& out) {
    Json entry = {{"path", world.pathOf(e)}, {"tag", e.tag()}, {"active", e.activeInHierarchy()}};
    entry.update(placementOf(e));
    Json components = Json::array();
    for (Behaviour* c : e.components())
        components.push_back(componentJson(world, *c));
    entry["components"] = std::move(components);
    out.push_back(std::move(entry));
    for (int i = 0; i < e.transform().childCount(); ++i)
        describeEntity(world, e.transform().child(i), out);
}

// Visits a parent before its children and includes inactive entities, so a caller that wants
// active ones must filter in its callback.
void everyEntity(const Entity& e, const std::function<void(const Entity&)>& fn) {
    fn(e);
    for (int i = 0; i < e.transform().childCount(); ++i)
        everyEntity(e.transform().child(i), fn);
}

// Tolerance applies to numbers and, element by element, to lists of the same length: [1,
// 2.0000005] matches [1, 2] within 1e-6. Anything else, objects included, is compared exactly, so
// a number inside an object gets no tolerance.
bool jsonNear(const Json& actual, const Json& expected, double tolerance) {
    if (actual.is_number() && expected.is_number())
        return std::abs(actual.get<double>() - expected.get<double>()) <= tolerance;
    if (actual.is_array() && expected.is_array() && actual.size() == expected.size()) {
        for (std::size_t i = 0; i < actual.size(); ++i)
            if (!jsonNear(actual[i], expected[i], tolerance)) return false;
        return true;
    }
    return actual == expected;
}

// A value that is not text and a name the key table does not know both give nullopt, and the
// caller reports them the same way.
std::optional<Key> keyOf(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    const Key k = keyFromName(v.get<std::string>());
    return k == Key::Unknown ? std::nullopt : std::optional<Key>(k);
}

// The generation fills the upper half: generation 2, index 5 becomes 0x0000000200000005. Two ids
// that share an index but differ in generation thus get separate probe lists.
std::uint64_t entityKey(Entity e) {
    return (static_cast<std::uint64_t>(e.id().generation) << 32) | e.id().index;
}

// "Levels[1].LevelTime" into the field's name and the path inside its value ("[1].LevelTime").
std::pair<std::string, std::string> splitField(const std::string& field) {
    const auto cut = field.find_first_of("[.");
    // A plain name yields an empty path, which walkValue() accepts and leaves the value as it is.
    if (cut == std::string::npos) return {field, {}};
    return {field.substr(0, cut), field.substr(cut)};
}

// Walks "[2].x" into a written value; an element outside the array is an error naming the size.
std::string walkValue(Json& value, const std::string& path) {
    // Each round replaces value with the part the path names next, so a path of "[1].y" on
    // [[1,2,3],[4,5,6]] leaves [4,5,6] and then 5. On an error value holds whatever was reached,
    // and callers must not use it.
    std::size_t at = 0;
    while (at < path.size()) {
        if (path[at] == '[') {
            const auto close = path.find(']', at);
            if (close == std::string::npos) return fmt::format("\"{}\" has an unclosed [", path);
            const std::string digits = path.substr(at + 1, close - at - 1);
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
                return fmt::format("\"[{}]\" is not an index", digits);
            if (!value.is_array()) return fmt::format("[{}]: the value is not a list", digits);
            // Too many digits for any list: said so before the number is converted (it would overflow).
            const std::size_t index = digits.size() > 9 ? SIZE_MAX : std::stoul(digits);
            if (index >= value.size())
                return fmt::format("index {} is outside the list of {}", digits, value.size());
            // The element lives inside value, so it is copied out before value is overwritten with
            // it.
            Json element = value[index];
            value = std::move(element);
            at = close + 1;
        } else if (path[at] == '.') {
            const auto end = path.find_first_of("[.", at + 1);
            const std::string name = path.substr(at + 1, end == std::string::npos ? end : end - at - 1);
            // Vectors are written as plain lists, so x, y, z and w stand for positions 0 to 3 in a
            // list of at most four parts. A longer list has to be indexed with brackets.
            if (value.is_array() && value.size() <= 4 &&
                (name == "x" || name == "y" || name == "z" || name == "w")) {
                // 'x', 'y' and 'z' follow each other in the character set and give 0, 1 and 2 by
                // subtraction; 'w' comes before them and needs its own case.
                const std::size_t index = name == "w" ? 3 : static_cast<std::size_t>(name[0] - 'x');
                if (index >= value.size())
                    return fmt::format(".{}: the vector has {} parts", name, value.size());
                Json element = value[index];
                value = std::move(element);
            } else if (value.is_object() && value.contains(name)) {
                Json element = value[name];
                value = std::move(element);
            } else {
                return fmt::format(".{}: no such part", name);
            }
            at = end == std::string::npos ? path.size() : end;
        } else {
            return fmt::format("\"{}\" is not a field path", path);
        }
    }
    return {};
}

// Parses with every object's keys checked: a key given twice is reported, with the step it is in.
struct DuplicateKeyFinder {
    // One entry for each object or list that is open at the moment. For an object, key is the last
    // key read; for a list, index is the element being read, starting at -1 so that the first
    // element makes it 0.
    struct Frame {
        bool object = false;
        std::set<std::string> keys;
        std::string key;
        int index = -1;
    };
    std::vector<Frame> frames;
    std::string error;

    // "step N: field.path" of the frames before `end`, then `key`.
    std::string where(const std::string& key, std::size_t end) const {
        // frames[0] is the scenario, frames[1] its "steps" list when the key sits inside a step.
        std::string place;
        // Inside a step the two outer levels are worded as "step N" and left out of the field
        // path. For a second step {"value": {"a": 1, "a": 2}} the path starts at frames[2] and the
        // result is "step 1: value.a".
        std::size_t from = 0;
        if (frames.size() >= 2 && frames[0].key == "steps" && !frames[1].object) {
            // The index is still -1 when the parser stopped before the first element, so it is
            // raised to 0 for the message.
            place = fmt::format("step {}", std::max(frames[1].index, 0));
            from = 2;
        }
        std::string field;
        for (std::size_t i = from; i < end && i < frames.size(); ++i)
            field += frames[i].object ? (field.empty() ? "" : ".") + frames[i].key
                                      : fmt::format("[{}]", frames[i].index);
        if (!key.empty()) field += (field.empty() ? "" : ".") + key;
        if (place.empty() || field.empty()) return place + field;
        return place + ": " + field;
    }
    // The innermost frame still holds its previous key, not the one being reported, so it is left
    // out and the key is added by name instead.
    std::string where(const std::string& key) const { return where(key, frames.size() - 1); }
    // Where the parser stopped, as far as it got.
    std::string position() const { return where({}, frames.size()); }

    bool operator()(int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        switch (event) {
        case E::object_start:
        case E::array_start:
            // A nested object or list is itself an element of the list around it, so that list's
            // index moves on before the new frame is pushed. Plain values do the same in the value
            // case; keys of an object are tracked by name.
            if (!frames.empty() && !frames.back().object) ++frames.back().index;
            frames.push_back({event == E::object_start, {}, {}, -1});
            break;
        case E::object_end:
        case E::array_end:
            if (!frames.empty()) frames.pop_back();
            break;
        case E::key: {
            const std::string key = parsed.get<std::string>();
            // The first duplicate is kept and later ones are ignored. Parsing carries on, since
            // the callback's result decides whether a value is kept, not whether the text is
            // acceptable.
            if (!frames.back().keys.insert(key).second && error.empty())
                error = where(key) + ": the key is given twice";
            frames.back().key = key;
            break;
        }
        case E::value:
            if (!frames.empty() && !frames.back().object) ++frames.back().index;
            break;
        }
        return true;
    }
};

} // namespace

// --- StepArgs ---------------------------------------------------------------------------------------

bool StepArgs::has(std::string_view key) {
    // Asking about a key is what makes it legal. check() compares the step with the keys asked for
    // so far, so a handler must ask for each key it supports before it calls check(), even one it
    // will not use this time.
    m_known.emplace(key);
    return m_step.contains(key);
}

// The common path of the typed readers: it marks the key as known, then returns the value or null.
// An absent optional key is no error; an absent required one is recorded through fail().
const nlohmann::json* StepArgs::lookUp(std::string_view key, bool required) {
    m_known.emplace(key);
    const auto it = m_step.find(key);
    if (it != m_step.end()) return &*it;
    if (required) fail(key, "is missing");
    return nullptr;
}

// Needs a key that is present in the step, because it reads the value again to name its type. The
// readers call it after lookUp() has returned a value.
void StepArgs::wrongType(std::string_view key, const char* expected) {
    fail(key, fmt::format("expected {}, got {}", expected, jsonTypeName(m_step[std::string(key)])));
}

void StepArgs::fail(std::string_view field, std::string_view message) {
    // The first problem wins, so a handler can read its keys one after another and ask once at the
    // end; later failures do not hide the earlier one.
    if (m_error.empty()) m_error = fmt::format("{}: {}", field, message);
}

std::optional<std::string> StepArgs::text(std::string_view key, bool required) {
    const Json* j = lookUp(key, required);
    if (!j) return std::nullopt;
    if (!j->is_string()) {
        wrongType(key, "text");
        return std::nullopt;
    }
    return j->get<std::string>();
}

std::optional<int> StepArgs::integer(std::string_view key, bool required) {
    const Json* j = lookUp(key, required);
    if (!j) return std::nullopt;
    // Numbers written with a fraction are refused even when they are whole, so 3 passes and 3.0
    // does not.
    if (!j->is_number_integer()) {
        wrongType(key, "a whole number");
        return std::nullopt;
    }
    // Unsigned values are compared as unsigned, since a huge one read as signed would turn
    // negative and might pass the lower bound. Without the range test 4294967297 could be narrowed
    // to 1 by the conversion below.
    const bool fits = j->is_number_unsigned()
                          ? j->get<std::uint64_t>() <= INT_MAX
                          : j->get<std::int64_t>() >= INT_MIN && j->get<std::int64_t>() <= INT_MAX;
    if (!fits) {
        fail(key, fmt::format("{} does not fit a whole number of {}..{}", excerpt(*j), INT_MIN, INT_MAX));
        return std::nullopt;
    }
    return j->get<int>();
}

std::optional<double> StepArgs::number(std::string_view key, bool required) {
    const Json* j = lookUp(key, required);
    if (!j) return std::nullopt;
    if (!j->is_number()) {
        wrongType(key, "a number");
        return std::nullopt;
    }
    // The result is returned as a double, but handlers pass it on as a float, so the range is
    // settled here once for them.
    if (!fitsFloat(j->get<double>())) {
        fail(key, fmt::format("{} is too large (a number here fits a float)", excerpt(*j)));
        return std::nullopt;
    }
    return j->get<double>();
}

std::optional<bool> StepArgs::boolean(std::string_view key, bool required) {
    const Json* j = lookUp(key, required);
    if (!j) return std::nullopt;
    if (!j->is_boolean()) {
        wrongType(key, "true or false");
        return std::nullopt;
    }
    return j->get<bool>();
}

// Returns a value of whatever type, JSON null included. A null pointer means the key is absent,
// while a pointer to a null value means it was given as null; setParent relies on that difference.
const nlohmann::json* StepArgs::any(std::string_view key, bool required) {
    return lookUp(key, required);
}

const nlohmann::json* StepArgs::object(std::string_view key, bool required) {
    const Json* j = lookUp(key, required);
    if (j && !j->is_object()) {
        wrongType(key, "an object");
        return nullptr;
    }
    return j;
}

const nlohmann::json* StepArgs::array(std::string_view key, bool required) {
    const Json* j = lookUp(key, required);
    if (j && !j->is_array()) {
        wrongType(key, "a list");
        return nullptr;
    }
    return j;
}

std::optional<std::vector<double>> StepArgs::numbers(std::string_view key, std::size_t count, bool required) {
    const Json* j = lookUp(key, required);
    if (!j) return std::nullopt;
    // The length must match exactly and the loop stops at the first bad element. A caller that
    // asked for 3 numbers may therefore index 0 to 2 without checking the size again.
    bool ok = j->is_array() && j->size() == count;
    for (std::size_t i = 0; ok && i < count; ++i)
        ok = (*j)[i].is_number() && fitsFloat((*j)[i].get<double>());
    if (!ok) {
        fail(key, fmt::format("expected a list of {} numbers that fit a float, got {}", count, excerpt(*j)));
        return std::nullopt;
    }
    std::vector<double> out;
    for (const Json& v : *j)
        out.push_back(v.get<double>());
    return out;
}

std::string StepArgs::check() const {
    // A recorded read error comes before unknown keys. Handlers call this after their last read; a
    // key first asked for afterwards would have been reported as unknown.
    if (!m_error.empty()) return m_error;
    for (const auto& [key, value] : m_step.items())
        if (!m_known.contains(key)) {
            std::string known;
            for (const std::string& k : m_known)
                if (k != m_kind) known += (known.empty() ? "" : ", ") + k;
            return fmt::format("{}: not a key of \"{}\" (it takes {})", key, m_kind,
                               known.empty() ? "no other" : known);
        }
    return {};
}

// --- the runner -------------------------------------------------------------------------------------

ScenarioRunner::ScenarioRunner(World& world, std::ostream& out)
    : m_world(world), m_out(out), m_originalLog(world.services().log), m_tee(*m_originalLog, m_capture) {
    // From here on the world logs through the tee, which was built from the previous log and the
    // capture that the log steps read. The destructor puts the previous log back, so the world has
    // to outlive this runner.
    world.services().log = &m_tee;
    // One log: what the platform writes ("Open address: ...") is what expectLog reads too.
    if (Platform* platform = world.services().platform) {
        m_originalPlatformLog = &platform->log();
        platform->setLog(m_tee);
    }
    // Registered during construction, so a step added later under the same word replaces the
    // engine's handler.
    addEngineSteps();
}

ScenarioRunner::~ScenarioRunner() {
    // The probe observer holds a reference to this runner and the log pointers lead to its tee, so
    // both are taken back before the members go away. A load held by a holdLoad step is released
    // as well, as no later step could do it.
    m_world.observeCalls({});
    m_world.scenes().holdBackgroundActivation(false);
    if (Platform* platform = m_world.services().platform; platform && m_originalPlatformLog)
        platform->setLog(*m_originalPlatformLog);
    m_world.services().log = m_originalLog;
}

void ScenarioRunner::addStep(std::string key, StepHandler handler) {
    // Assignment, not insertion: the last handler given for a word is the one used. A step word
    // must also differ from the argument keys of other steps, or stepKind() would see two step
    // words in one step and refuse it.
    m_steps[std::move(key)] = std::move(handler);
}

void ScenarioRunner::addState(std::string className, std::string name, StateReader reader) {
    // Entries are appended without a duplicate check. readTarget() keeps the last match, so a
    // later reader for the same class and name takes the place of an earlier one.
    m_states.push_back({std::move(className), std::move(name), std::move(reader)});
}

void ScenarioRunner::addRecord(std::string name, const RecordInfo& info, std::function<void*()> object) {
    // The address of info is stored, so the description must live as long as the runner. The
    // object itself is fetched through the function on each access, which lets it be created or
    // replaced between steps.
    m_records[std::move(name)] = {&info, std::move(object)};
}

void ScenarioRunner::addGlobal(std::string name, std::function<void()> operation) {
    m_globals[std::move(name)] = std::move(operation);
}

void ScenarioRunner::emit(Json line) {
    // until switches printing off while it tries its expectation, so a handler may emit freely
    // without knowing who called it.
    if (m_quiet) return;
    // The stamps overwrite entries of the same name, so a line passed in must not use "frame" or
    // "time" for its own data.
    line["frame"] = m_world.time().frameCount();
    // Rounded to whole microseconds, so 1.23456789 prints as 1.234568 and tiny differences in the
    // last digits do not show up in compared output.
    line["time"] = std::round(m_world.time().timeAsDouble() * 1e6) / 1e6;
    printLine(m_out, line);
}

void ScenarioRunner::limitSteps(std::int64_t framesPerStep, std::int64_t innerSteps) {
    // The built-in constants stay the ceiling: a caller can lower a limit with this but not raise
    // it beyond them.
    m_maxStepFrames = std::min(framesPerStep, kMaxStepFrames);
    m_maxInnerSteps = std::min(innerSteps, kMaxInnerSteps);
}

std::int64_t ScenarioRunner::framesLeft() const {
    // With a limit of 1000, a step that began at frame 200 has 850 frames left at frame 350.
    // Counting from the world's own frame counter also covers frames that a handler ran directly.
    return m_maxStepFrames - (m_world.time().frameCount() - m_stepFirstFrame);
}

std::string ScenarioRunner::frame(std::string_view field) {
    // The budget is tested before the frame runs, so the last permitted frame still happens and
    // the one after it is refused with a text that names the calling step's field.
    if (framesLeft() <= 0)
        return fmt::format("{}: the step reached the {} frames one step may run", field, m_maxStepFrames);
    m_world.frame();
    return {};
}

Entity ScenarioRunner::findAny(std::string_view path) const {
    if (const Entity e = m_world.find(path)) return e;
    // Inactive entities are not found by name; look them up by walking from the roots.
    const std::string wanted(path);
    std::vector<Entity> roots;
    m_world.roots(roots);
    for (const Entity& r : roots) {
        // Rooted paths are matched against the roots by name. For "/Level/Door/Handle" and a root
        // called Level, the name's 5 characters plus two slashes are skipped and "Door/Handle" is
        // looked up below it. A miss goes on to the next root, since several roots may share a
        // name.
        if (wanted == "/" + r.name()) return r;
        if (wanted.rfind("/" + r.name() + "/", 0) == 0)
            if (const Entity e = r.transform().find(wanted.substr(r.name().size() + 2))) return e;
    }
    if (!wanted.empty() && wanted.front() != '/') {
        // A bare name, matched from the end, inactive entities too.
        Entity found;
        for (const Entity& r : roots)
            everyEntity(r, [&](const Entity& e) {
                const std::string p = m_world.pathOf(e);
                // The slash in front of the wanted name makes it match whole path parts: "Door"
                // finds "/Level/Door" but not "/Level/TrapDoor". The walk does not stop early, so
                // the test on found is what keeps the first match.
                if (!found && (p == "/" + wanted || p.ends_with("/" + wanted))) found = e;
            });
        return found;
    }
    return {};
}

// Failures arrive by two routes: a missing or mistyped key is recorded in the step, while a path
// that leads to no entity is written to error. A caller that gets an empty entity has to look at
// both, check() first.
Entity ScenarioRunner::entityAt(StepArgs& step, std::string_view key, std::string& error) const {
    const auto path = step.text(key, true);
    if (!path) return {};
    const Entity e = findAny(*path);
    if (!e) error = fmt::format("{}: no entity at \"{}\"", key, *path);
    return e;
}

// Reports like entityAt(): a bad "component" key ends up in the step and a component the entity
// lacks in error. The class name must match exactly.
Behaviour* ScenarioRunner::componentOf(Entity e, StepArgs& step, std::string& error) const {
    const auto type = step.text("component", true);
    if (!type) return nullptr;
    for (Behaviour* c : e.components())
        if (m_world.classOf(*c).name == *type) return c;
    error = fmt::format("component: {} has no {}", m_world.pathOf(e), *type);
    return nullptr;
}

const std::vector<ScenarioRunner::ProbeCall>* ScenarioRunner::probeOf(Entity e) const {
    const auto it = m_probes.find(entityKey(e));
    // Null means the entity was never probed; an empty list means it was probed and has received
    // no call. The call steps treat the first as a mistake in the scenario.
    return it == m_probes.end() ? nullptr : &it->second;
}

std::string ScenarioRunner::excerpt(const Json& value, std::size_t maxChars) {
    std::string text = jsonText(value);
    // The cut counts bytes and may split a multi-byte character. That is tolerable because output
    // lines go through jsonText(), which replaces broken sequences.
    if (text.size() > maxChars) {
        text.resize(maxChars);
        text += "...";
    }
    return text;
}

// The result is meant as an exit code, shared with runText() and run(): 0 when each step held, 1
// when at least one failed, 2 when the scenario could not be read and no step was run.
int ScenarioRunner::runFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        printLine(m_out, {{"error", fmt::format("{}: cannot read", path)}});
        return 2;
    }
    // Read at most one byte past the limit: a file naming /dev/zero stops there too.
    std::string text(kMaxScenarioBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    // Reading a file shorter than the buffer sets the end and fail flags, which is the normal case
    // here. Only bad() signals a real read error.
    if (in.bad()) {
        printLine(m_out, {{"error", fmt::format("{}: cannot read", path)}});
        return 2;
    }
    // The buffer is one byte larger than the limit, so filling that extra byte is the proof that
    // the file is too big without knowing its real size.
    if (text.size() > kMaxScenarioBytes) {
        printLine(m_out, {{"error", fmt::format("{}: larger than the {} MB a scenario may be", path,
                                                kMaxScenarioBytes >> 20)}});
        return 2;
    }
    return runText(text, path);
}

int ScenarioRunner::runText(std::string_view text, const std::string& file) {
    const auto unreadable = [&](const std::string& message) {
        printLine(m_out, {{"error", fmt::format("{}: {}", file, message)}});
        return 2;
    };
    // Tested here too, because text can be handed in directly without passing through runFile().
    if (text.size() > kMaxScenarioBytes)
        return unreadable(fmt::format("larger than the {} MB a scenario may be", kMaxScenarioBytes >> 20));
    // Must stay ahead of the parse: deeply nested text would otherwise be built into a value whose
    // later walk and destruction recurse just as deep.
    if (std::string e = nestingError(text); !e.empty()) return unreadable(e);
    DuplicateKeyFinder finder;
    Json scenario;
    try {
        // The parser takes its callback by value, so the finder goes in by reference; otherwise
        // the frames and the duplicate error would be collected in a copy and lost.
        scenario = Json::parse(text.begin(), text.end(), std::ref(finder));
    } catch (const Json::exception& e) {
        // Where the parser stopped names the step and field: "step 3: frames: number overflow ...".
        const std::string at = finder.position();
        return unreadable(
            fmt::format("{}not valid JSON: {}", at.empty() ? "" : at + ": ", parseMessage(e.what())));
    }
    // The library accepts a repeated key silently, so a duplicate surfaces here after an otherwise
    // successful parse and stops the scenario before its first step.
    if (!finder.error.empty()) return unreadable(finder.error);
    return run(scenario, file);
}

int ScenarioRunner::run(const Json& scenario, const std::string& file) {
    m_file = file;
    const auto unreadable = [&](const std::string& message) {
        printLine(m_out, {{"error", fmt::format("{}: {}", file, message)}});
        return 2;
    };
    if (!scenario.is_object() || !scenario.contains("steps") || !scenario["steps"].is_array())
        return unreadable("a scenario is {\"seed\": N, \"steps\": [...]}");
    // Unknown top-level keys are refused before the world is touched, so a misspelt "seed" does
    // not quietly run with whatever random state the world has.
    for (const auto& [key, value] : scenario.items())
        if (key != "steps" && key != "seed")
            return unreadable(fmt::format("{}: not a key of a scenario (it takes seed, steps)", key));
    // Without a seed the random state is left as it is. A negative or fractional seed is refused,
    // since the check asks for an unsigned number.
    if (scenario.contains("seed")) {
        const Json& seed = scenario["seed"];
        if (!seed.is_number_unsigned())
            return unreadable(
                fmt::format("seed: expected a whole number from 0 to {}, got {}", UINT64_MAX, excerpt(seed)));
        m_world.services().random.reseed(seed.get<std::uint64_t>());
    }
    const Json& steps = scenario["steps"];
    // The index is a member because create names the step in its data errors. A failing step does
    // not end the loop: later steps still run against the world the failure left behind.
    for (m_stepIndex = 0; m_stepIndex < steps.size(); ++m_stepIndex) {
        // Each top-level step has its own budget of frames and inner steps.
        m_stepFirstFrame = m_world.time().frameCount();
        m_innerSteps = 0;
        const std::string error = runStep(steps[m_stepIndex]);
        if (error.empty()) continue;
        ++m_failures;
        // Printing is switched back on first, so the error line appears whatever state the failed
        // step left behind.
        m_quiet = false;
        emit({{"step", m_stepIndex},
              {"error", fmt::format("{}: step {}: {}", file, m_stepIndex, error)},
              {"at", stepEcho(steps[m_stepIndex])}});
    }
    m_quiet = false;
    emit({{"done", true}, {"failures", m_failures}});
    return m_failures ? 1 : 0;
}

std::string ScenarioRunner::stepKind(const Json& step, std::string& error) const {
    // JSON objects have no key order, so a step is known by the one step word it holds.
    std::string kind;
    for (const auto& [key, value] : step.items()) {
        // Keys that are not step words are passed over here; they are arguments, and the handler's
        // check() judges them later. {"frames": 1, "seconds": 2} holds two step words and is
        // refused.
        if (!m_steps.contains(key)) continue;
        if (!kind.empty()) {
            error = fmt::format("{}: a step holds one step word, this one also holds \"{}\"", key, kind);
            return {};
        }
        kind = key;
    }
    if (kind.empty()) error = fmt::format("unknown step {}: it holds no step word", excerpt(step));
    return kind;
}

std::string ScenarioRunner::runStep(const Json& step) {
    if (!step.is_object() || step.empty()) return "a step is an object";
    // The counter includes the top-level step itself, hence the extra one: with a limit of 10,
    // eleven calls pass and the twelfth is refused. Each try of an until condition passes through
    // here and counts as well.
    if (++m_innerSteps > m_maxInnerSteps + 1)
        return fmt::format("the step ran more than the {} inner steps one step may run", m_maxInnerSteps);
    std::string error;
    const std::string kind = stepKind(step, error);
    if (kind.empty()) return error;
    StepArgs args(step, kind);
    // The lookup cannot miss, because stepKind() returns registered words or nothing.
    return m_steps.find(kind)->second(args, *this);
}

// The context keeps a pointer to the caller's error list, so that list must outlive it. Entity
// references in the data resolve through findAny() and can therefore name inactive entities.
ReadContext ScenarioRunner::readContext(std::vector<DataError>& errors) const {
    ReadContext ctx;
    ctx.file = m_file;
    ctx.errors = &errors;
    ctx.findEntity = [this](std::string_view path) { return findAny(path); };
    // Without content the template, asset and setting lookups stay unset, so code that uses the
    // context has to test them before calling.
    if (const Content* content = m_world.scenes().content()) {
        ctx.hasTemplate = [content](std::string_view name) { return content->findTemplate(name) != nullptr; };
        ctx.hasAsset = [content](AssetKind kind, std::string_view name) {
            return content->findAsset(kind, name) != nullptr;
        };
        ctx.setting = [content](std::string_view name) { return content->setting(name); };
    }
    return ctx;
}

const FieldInfo* ScenarioRunner::staticField(std::string_view qualified, std::string& error) const {
    // Splits at the first dot, so "Class.field" gives the class and the rest. The caller cuts off
    // any index or nested path beforehand. Each failure writes its own message, the last one
    // listing the statics the class does register.
    const auto dot = qualified.find('.');
    if (dot == std::string_view::npos) {
        error = fmt::format("field: \"{}\" is not Class.field", qualified);
        return nullptr;
    }
    const ClassInfo* info = m_world.registry().find(qualified.substr(0, dot));
    if (!info) {
        error = fmt::format("field: no component class {}", qualified.substr(0, dot));
        return nullptr;
    }
    const FieldInfo* f = info->findStatic(qualified.substr(dot + 1));
    if (!f) {
        std::string known;
        for (const FieldInfo& s : info->statics)
            known += (known.empty() ? "" : ", ") + s.name;
        error = fmt::format("field: {} has no registered static {} (it has: {})", info->name,
                            qualified.substr(dot + 1), known.empty() ? "none" : known);
    }
    return f;
}

// Where get, expect, until and set find a value: a pseudo target (scene, timeScale, loadProgress,
// static, a record), an entity's property, a component's presence, field or engine state.
std::string ScenarioRunner::readTarget(StepArgs& a, std::string_view key, Json& value) {
    // The shared keys are read up front, before it is known which of them the target needs. This
    // marks them as known, so the check() made later by the caller complains about real strangers
    // only.
    const auto target = a.text(key, true);
    const auto field = a.text("field");
    const auto property = a.text("property");
    const bool wantsComponent = a.has("component");
    if (!target) return a.check();
    // The reserved words are tested before entity names and so take precedence. A root entity that
    // happens to be called scene can still be reached as "/scene".
    if (*target == "scene") {
        value = m_world.scenes().activeIndex();
        return {};
    }
    if (*target == "timeScale") {
        value = m_world.time().timeScale();
        return {};
    }
    if (*target == "physicsTicks") {
        value = m_world.time().physicsTickCount();
        return {};
    }
    if (*target == "screen") {
        const Screen& screen = m_world.services().screen;
        value = Json::array({screen.width, screen.height});
        return {};
    }
    if (*target == "loadProgress") {
        const SceneLoad* load = m_world.scenes().backgroundLoad();
        // Null stands for no running background load, whether none was begun or the last one is
        // done, so a scenario can tell that from a progress of 0.
        value = load && !load->isDone() ? Json(load->progress()) : Json(nullptr);
        return {};
    }
    if (*target == "static" || m_records.contains(*target)) {
        if (!field) return "field: is missing";
        const auto [name, path] = splitField(*field);
        std::string error;
        if (*target == "static") {
            const auto dot = field->find('.');
            // A static's field starts with its class, so the cut comes at the second separator.
            // "Game.Levels[1].LevelTime" splits into "Game.Levels" for the lookup and
            // "[1].LevelTime" for the walk.
            const std::string qualified =
                dot == std::string::npos ? *field : field->substr(0, field->find_first_of("[.", dot + 1));
            const FieldInfo* f = staticField(qualified, error);
            if (!f) return error;
            // A static field belongs to no object, so the writer gets a null one.
            value = f->write(nullptr);
            const std::string rest = field->substr(qualified.size());
            if (std::string e = walkValue(value, rest); !e.empty()) return "field: " + e;
            return {};
        }
        const Record& record = m_records.find(*target)->second;
        const FieldInfo* f = record.info->findField(name);
        if (!f) return fmt::format("field: {} has no field {}", *target, name);
        value = f->write(record.object());
        if (std::string e = walkValue(value, path); !e.empty()) return "field: " + e;
        return {};
    }
    const Entity e = findAny(*target);
    if (!e) return fmt::format("{}: no entity at \"{}\"", key, *target);
    if (!wantsComponent) {
        // A missing property becomes an empty name, matches none of the branches and ends in the
        // message that lists the accepted ones.
        const std::string p = property.value_or("");
        const Transform t = e.transform();
        if (p == "active")
            value = e.activeInHierarchy();
        else if (p == "activeSelf")
            value = e.activeSelf();
        else if (p == "name")
            value = e.name();
        else if (p == "tag")
            value = e.tag();
        else if (p == "layer")
            value = e.layer();
        else if (p == "path")
            value = m_world.pathOf(e);
        else if (p == "parent")
            value = t.parent() ? Json(m_world.pathOf(t.parent())) : Json(nullptr);
        else if (p == "childCount")
            value = t.childCount();
        else if (p == "position")
            value = Codec<Vec3>::write(t.position());
        else if (p == "localPosition")
            value = Codec<Vec3>::write(t.localPosition());
        else if (p == "rotation")
            value = Codec<Vec3>::write(t.eulerAngles());
        else if (p == "localRotation")
            value = Codec<Vec3>::write(t.localEulerAngles());
        else if (p == "scale")
            value = Codec<Vec3>::write(t.localScale());
        else
            return fmt::format("property: {} is one of active, activeSelf, name, tag, layer, path, parent, "
                               "childCount, position, localPosition, rotation, localRotation, scale",
                               property ? "\"" + *property + "\""
                                        : "a step on an entity without a component");
        return {};
    }
    const auto type = a.text("component", true);
    if (!type) return a.check();
    Behaviour* c = nullptr;
    for (Behaviour* each : e.components())
        if (m_world.classOf(*each).name == *type) c = each;
    // Answered before a missing component counts as an error, because here absence is a valid
    // result. The class name is still checked, or a misspelt one would make an expectation of
    // false succeed.
    if (property && *property == "has") {
        if (!m_world.registry().find(*type)) return fmt::format("component: no component class {}", *type);
        value = c != nullptr;
        return {};
    }
    if (!c) return fmt::format("component: {} has no {}", m_world.pathOf(e), *type);
    if (property) {
        if (*property != "enabled")
            return fmt::format("property: \"{}\" of a component is has or enabled", *property);
        value = c->enabled();
        return {};
    }
    if (!field) return "field: is missing (or give \"property\": has or enabled)";
    const auto [name, path] = splitField(*field);
    const ClassInfo& info = m_world.classOf(*c);
    // A described field takes precedence over an engine state of the same name; the registered
    // states are consulted when the class has no such field.
    if (const FieldInfo* f = info.findField(name)) {
        value = f->write(c);
    } else {
        const State* state = nullptr;
        for (const State& s : m_states)
            if (s.className == info.name && s.name == name) state = &s;
        if (!state) {
            std::string known;
            for (const State& s : m_states)
                if (s.className == info.name) known += (known.empty() ? "" : ", ") + s.name;
            return fmt::format("field: {} has no field {}{}", info.name, name,
                               known.empty() ? "" : fmt::format(" (engine state: {})", known));
        }
        value = state->reader(*c);
    }
    // Fields and engine states share this last walk, so an index or nested part works the same on
    // both.
    if (std::string err = walkValue(value, path); !err.empty()) return "field: " + err;
    return {};
}

// Shares its target names with readTarget() but takes a plain field name: there is no walk into a
// value, so a single element of a list cannot be written this way. The whole field is given
// instead.
std::string ScenarioRunner::writeTarget(StepArgs& a, std::string_view key, const Json& value) {
    const auto target = a.text(key, true);
    const auto field = a.text("field", true);
    const bool wantsComponent = a.has("component");
    if (std::string e = a.check(); !e.empty() || !target || !field) return e;
    std::vector<DataError> errors;
    ReadContext ctx = readContext(errors);
    // Errors raised while the value is converted are reported as lying under "value", the key the
    // scenario author wrote.
    ctx.pushField("value");
    if (*target == "static") {
        std::string error;
        const FieldInfo* f = staticField(*field, error);
        if (!f) return error;
        f->read(value, nullptr, ctx);
    } else if (const auto it = m_records.find(*target); it != m_records.end()) {
        const FieldInfo* f = it->second.info->findField(*field);
        if (!f) return fmt::format("field: {} has no field {}", *target, *field);
        f->read(value, it->second.object(), ctx);
    } else {
        const Entity e = findAny(*target);
        if (!e) return fmt::format("{}: no entity at \"{}\"", key, *target);
        // Only component fields can be written on an entity here; its name, placement and active
        // state have steps of their own.
        if (!wantsComponent) return "component: is missing";
        std::string error;
        Behaviour* c = componentOf(e, a, error);
        if (!c) return error;
        const FieldInfo* f = m_world.classOf(*c).findField(*field);
        if (!f) return fmt::format("field: {} has no field {}", m_world.classOf(*c).name, *field);
        ctx.entityPath = m_world.pathOf(e);
        f->read(value, c, ctx);
    }
    // One message is enough to fail the step, so the first is returned and the rest are dropped.
    return errors.empty() ? std::string() : fmt::format("value: {}", errors.front().message);
}

namespace {

// equals (within tolerance for numbers and vectors), less, greater, between: each one given must hold.
std::string compare(StepArgs& a, const Json& actual, const Json* shortcut,
                    std::string_view shortcutName = "equals") {
    // The comparison keys are read before check() runs. This is the last reader in the chain, so
    // check() now knows the target's keys as well as these.
    const Json* equals = a.any("equals");
    const auto tolerance = a.number("tolerance");
    const auto less = a.number("less");
    const auto greater = a.number("greater");
    const auto between = a.numbers("between", 2);
    if (std::string e = a.check(); !e.empty()) return e;
    if (shortcut) equals = shortcut;
    if (!equals && !less && !greater && !between) return "equals: is missing (or less, greater, between)";
    // Order comparisons make sense for numbers alone. Refusing other types here also keeps the 0.0
    // that stands in for them below from being compared.
    if ((less || greater || between) && !actual.is_number())
        return fmt::format("less/greater/between: compare numbers, the value is {}", excerpt(actual));
    // Numbers get a default tolerance of 1e-6; an explicit "tolerance": 0 asks for exact equality.
    if (equals && !jsonNear(actual, *equals, tolerance.value_or(1e-6)))
        return fmt::format("{}: expected {}, got {}", shortcutName, excerpt(*equals), excerpt(actual));
    const double v = actual.is_number() ? actual.get<double>() : 0.0;
    // less and greater are strict while between includes both ends, so a value of 10 fails "less":
    // 10 and passes "between": [0, 10]. When several are given the first one that fails is
    // reported.
    if (less && !(v < *less))
        return fmt::format("less: expected less than {}, got {}", *less, excerpt(actual));
    if (greater && !(v > *greater))
        return fmt::format("greater: expected greater than {}, got {}", *greater, excerpt(actual));
    if (between && !(v >= (*between)[0] && v <= (*between)[1]))
        return fmt::format("between: expected between {} and {}, got {}", (*between)[0], (*between)[1],
                           excerpt(actual));
    return {};
}

Json argJson(const Arg& arg) {
    // An operation called without an argument is recorded as null, so an expected call can state
    // "arg": null to require that none was passed.
    return arg.kind() == ArgKind::None ? Json(nullptr) : Codec<Arg>::write(arg);
}

} // namespace

// Has two forms. A shortcut such as {"expect": "/Door", "active": true} is rewritten to {"expect":
// "/Door", "property": "active"} and compared with true; other steps go through readTarget() and
// compare() as written. The line with the value read is printed on success.
std::string ScenarioRunner::stepExpect(StepArgs& a) {
    // The shortcuts {"active": b}, {"has": b}, {"enabled": b} read that property and expect b.
    Json shortcut;
    const Json* expected = nullptr;
    for (const char* word : {"active", "has", "enabled"})
        if (a.has(word)) {
            const auto b = a.boolean(word);
            if (!b) return a.check();
            // A second shortcut or an explicit property would leave it open which one is meant, so
            // the combination is refused instead of one being dropped.
            if (a.has("property") || expected)
                return fmt::format("{}: give one of active, has, enabled, property", word);
            shortcut = *b;
            expected = &shortcut;
        }
    Json actual;
    std::string error;
    if (expected) {
        // As if "property" were given.
        Json step = a.json();
        std::string word;
        for (const char* w : {"active", "has", "enabled"})
            if (step.contains(w)) word = w;
        step.erase(word);
        step["property"] = word;
        // The rewritten copy gets a StepArgs of its own, so the keys are tracked against the copy
        // and its check() does not stumble over the shortcut that was removed.
        StepArgs inner(step, a.kind());
        error = readTarget(inner, a.kind(), actual);
        if (error.empty()) error = compare(inner, actual, expected, word);
    } else {
        error = readTarget(a, a.kind(), actual);
        if (error.empty()) error = compare(a, actual, nullptr);
    }
    if (!error.empty()) return error;
    emit({{a.kind(), a.json()[a.kind()]}, {"ok", true}, {"value", actual}});
    return {};
}

// Each branch turns its subject into one number, and compare() then applies equals, less, greater
// or between to it. Since compare() also runs check(), a branch has to ask for its own keys before
// falling through.
std::string ScenarioRunner::stepExpectCount(StepArgs& a) {
    const auto what = a.text("expectCount", true);
    Json count;
    if (!what) return a.check();
    if (*what == "log") {
        const auto line = a.text("line");
        const auto contains = a.text("contains");
        if (!line && !contains) return "line: is missing (or contains)";
        int n = 0;
        // line must match the whole entry and contains any part of it. When both are given a log
        // line counts if either fits, and counts once.
        for (const std::string& l : m_capture.lines())
            if ((line && l == *line) || (contains && l.find(*contains) != std::string::npos)) ++n;
        count = n;
    } else if (*what == "entities") {
        const auto name = a.text("name");
        const auto tag = a.text("tag");
        const auto component = a.text("component");
        const bool inactive = a.boolean("includeInactive").value_or(false);
        if (component && !m_world.registry().find(*component))
            return fmt::format("component: no component class {}", *component);
        int n = 0;
        std::vector<Entity> roots;
        m_world.roots(roots);
        // The filters combine with "and": an entity must pass each one given. Inactive entities
        // are left out unless includeInactive is true, and without a filter the active entities
        // are counted.
        for (const Entity& r : roots)
            everyEntity(r, [&](const Entity& e) {
                if (!inactive && !e.activeInHierarchy()) return;
                if (name && e.name() != *name) return;
                if (tag && e.tag() != *tag) return;
                if (component) {
                    bool found = false;
                    for (Behaviour* c : e.components())
                        found = found || m_world.classOf(*c).name == *component;
                    if (!found) return;
                }
                ++n;
            });
        count = n;
    } else if (*what == "sequences") {
        count = m_world.scheduler().sequenceCount();
    } else if (*what == "timers") {
        count = m_world.scheduler().timerCount();
    } else if (*what == "calls") {
        std::string error;
        const Entity e = entityAt(a, "of", error);
        const auto op = a.text("op");
        if (!e) return error.empty() ? a.check() : error;
        const auto* calls = probeOf(e);
        if (!calls)
            return fmt::format("of: {} has no probe (add {{\"probe\": path}} first)", m_world.pathOf(e));
        int n = 0;
        for (const ProbeCall& c : *calls)
            if (!op || c.op == *op) ++n;
        count = n;
    } else {
        return fmt::format("expectCount: \"{}\" is one of log, entities, sequences, timers, calls", *what);
    }
    if (std::string e = compare(a, count, nullptr); !e.empty()) return e;
    emit({{"expectCount", *what}, {"ok", true}, {"value", count}});
    return {};
}

// Repeats one expectation, running a frame between tries, until it holds or the limit is reached.
// The limit must fit the frames the step has left, so an impossible wait is refused before any
// frame runs.
std::string ScenarioRunner::stepUntil(StepArgs& a) {
    const Json* inner = a.object("until", true);
    const auto limit = a.integer("limit", true);
    if (std::string e = a.check(); !e.empty()) return e;
    if (*limit < 0) return "limit: must be 0 or more frames";
    if (*limit > framesLeft())
        return fmt::format("limit: {} frames is more than the {} one step may still run", *limit,
                           framesLeft());
    std::string kindError;
    const std::string kind = stepKind(*inner, kindError);
    if (kind.empty()) return "until: " + kindError;
    // Restricted to step words beginning with "expect", because the inner step runs once per try
    // and one that changes the world would change it again each time.
    if (!kind.starts_with("expect")) return fmt::format("until: \"{}\" is not an expectation", kind);
    const bool wasQuiet = m_quiet;
    std::string last;
    // The condition is tried before the first frame and after each one: limit 3 means at most four
    // tries and three frames, and limit 0 tests the present state without advancing.
    for (int frame = 0;; ++frame) {
        // The inner success line is suppressed so that one "until" line is printed. The earlier
        // setting is restored right away, so frames run in between can still print probe lines.
        m_quiet = true;
        last = runStep(*inner);
        m_quiet = wasQuiet;
        if (last.empty()) {
            emit({{"until", kind}, {"ok", true}, {"frames", frame}});
            return {};
        }
        // Tested before a frame is run, so a failed wait leaves the world exactly limit frames
        // further on.
        if (frame == *limit) break;
        if (std::string e = this->frame("until"); !e.empty()) return e;
    }
    return fmt::format("until: not met after {} frame(s): {}", *limit, last);
}

std::string ScenarioRunner::stepLoad(StepArgs& a) {
    const Json* which = a.any("load", true);
    if (std::string e = a.check(); !e.empty()) return e;
    SceneManager& scenes = m_world.scenes();
    std::optional<int> index;
    // The value was fetched untyped since it may be a name or an index. Reading it again as an
    // integer adds the range check, so an oversized index is an error and not a wrapped number.
    if (which->is_number_integer()) {
        const auto n = a.integer("load");
        if (!n) return a.check();
        index = *n;
    } else if (which->is_string() && scenes.content())
        index = scenes.content()->sceneIndex(which->get<std::string>());
    else if (!which->is_string())
        return fmt::format("load: expected a scene name or index, got {}", jsonTypeName(*which));
    if (!index) return fmt::format("load: no scene {}", excerpt(*which));
    // An index given as a number has not been compared with the build list yet, so it is looked up
    // before the load starts.
    if (!scenes.content() || !scenes.content()->scene(*index))
        return fmt::format("load: no scene {} in the build list", *index);
    // Each data error gets a printed line of its own, and the step then fails with their number;
    // the scene may be partly usable, but the scenario learns of the problem.
    std::vector<DataError> errors = scenes.loadNow(*index);
    for (const DataError& e : errors)
        emit({{"dataError", e.text()}});
    return errors.empty() ? std::string()
                          : fmt::format("load: scene {} has {} problem(s)", excerpt(*which), errors.size());
}

// Serves both call and message. The step word's own value is the entity path; call needs a
// component and checks the operation against its class, while message is handed to the entity by
// name with at most one argument.
std::string ScenarioRunner::stepCall(StepArgs& a) {
    const std::string kind = a.kind();
    std::string error;
    const Entity e = entityAt(a, kind, error);
    const auto op = a.text("op", true);
    const Json* single = a.any("arg");
    const Json* typed = a.array("args");
    Behaviour* c = kind == "call" && e ? componentOf(e, a, error) : nullptr;
    if (std::string bad = a.check(); !bad.empty()) return bad;
    if (!error.empty()) return error;
    if (single && typed) return "args: give arg or args, not both";
    // Typed arguments say what they are: {"int": 3}, {"float": 3}, {"bool": true}, {"text": "3"}.
    std::vector<Arg> args;
    if (single) {
        // Checked here first: the argument is an int or a float, and a number past either is refused.
        if (single->is_number_integer() && !a.integer("arg")) return a.check();
        if (single->is_number_float() && !a.number("arg")) return a.check();
        std::vector<DataError> errors;
        // The shorthand "arg" takes its type from the JSON value: 3 and 3.5 can be told apart, but
        // a float of 3 cannot be expressed. The typed form in args exists for that.
        ReadContext ctx = readContext(errors);
        Arg arg;
        Codec<Arg>::read(*single, arg, ctx);
        if (ctx.failed())
            return fmt::format("arg: expected a bool, number or text, got {}", jsonTypeName(*single));
        args.push_back(arg);
    }
    if (typed) {
        for (std::size_t i = 0; i < typed->size(); ++i) {
            const Json& t = (*typed)[i];
            const std::string at = fmt::format("args[{}]", i);
            if (!t.is_object() || t.size() != 1)
                return at + ": expected one of {\"int\": n}, {\"float\": x}, {\"bool\": b}, {\"text\": s}";
            // The key is copied out: items() is a temporary, and a view into it would dangle.
            const std::string type = t.begin().key();
            const Json& v = t.begin().value();
            // The small wrapper object is treated as a step of its own, which reuses the range
            // checks and yields messages such as "args[0].int: ...".
            StepArgs value(t, type);
            // An int must be written without a fraction, whereas a float accepts any number, so
            // {"float": 3} is valid and {"int": 3.0} is not.
            if (type == "int" && v.is_number_integer()) {
                const auto n = value.integer(type);
                if (!n) return fmt::format("{}.{}", at, value.check());
                args.emplace_back(*n);
            } else if (type == "float" && v.is_number()) {
                const auto x = value.number(type);
                if (!x) return fmt::format("{}.{}", at, value.check());
                args.emplace_back(static_cast<float>(*x));
            } else if (type == "bool" && v.is_boolean())
                args.emplace_back(v.get<bool>());
            else if (type == "text" && v.is_string())
                args.emplace_back(v.get<std::string>());
            else
                return fmt::format("{}: {} is not a value of type {}", at, excerpt(v), type);
        }
    }
    // No argument at all becomes an empty Arg, whose kind is then compared with the operation's
    // parameter like a given one.
    const Arg arg = args.empty() ? Arg{} : args.front();
    if (kind == "message") {
        if (args.size() > 1) return "args: a message carries one argument";
        m_world.sendMessage(e, OperationName::runtime(*op), arg);
        return {};
    }
    const ClassInfo& info = m_world.classOf(*c);
    const OperationInfo* operation = info.findOperation(*op);
    if (!operation) return fmt::format("op: {} has no operation {}", info.name, *op);
    // An operation called by name takes one argument at most.
    const std::size_t takes = operation->parameter == ArgKind::None ? 0 : 1;
    // Counted just for the list form; an "arg" is always a single value, and the kind test below
    // refuses it for an operation without a parameter.
    if (typed && args.size() != takes)
        return fmt::format("args: {}.{} takes {} argument(s) ({}), given {}", info.name, *op, takes,
                           argKindName(operation->parameter), args.size());
    // Checked before the call, so a mismatch is reported with both kinds by name instead of as a
    // bare failed call.
    if (!arg.fits(operation->parameter))
        return fmt::format("arg: {}.{} expects {}, got {}", info.name, *op, argKindName(operation->parameter),
                           argKindName(arg.kind()));
    return m_world.call(*c, *op, arg) ? std::string() : fmt::format("op: cannot call {}", *op);
}

// Reads an entity tree from inline data or a named template, adjusts its first root while it is
// staged, then commits it. The arguments are validated before anything is built, so a bad layer or
// parent leaves the world unchanged.
std::string ScenarioRunner::stepCreate(StepArgs& a) {
    const Json* data = a.any("create", true);
    const auto name = a.text("name");
    const auto tag = a.text("tag");
    const auto layer = a.integer("layer");
    const auto parentPath = a.text("parent");
    const auto position = a.numbers("position", 3);
    const auto rotation = a.numbers("rotation", 3);
    const auto local = a.boolean("local");
    const auto active = a.boolean("active");
    if (std::string e = a.check(); !e.empty()) return e;
    if (layer && (*layer < 0 || *layer > 31)) return fmt::format("layer: {} is outside 0..31", *layer);
    Entity parent;
    if (parentPath) {
        parent = findAny(*parentPath);
        if (!parent) return fmt::format("parent: no entity at \"{}\"", *parentPath);
    }
    // Both sources end in one JSON root plus a name for messages: inline data is reported under
    // the scenario file and step, a template under its own file.
    const Json* root = data;
    std::string file = fmt::format("{}: step {}: create", m_file, m_stepIndex);
    if (data->is_string()) {
        const Content* content = m_world.scenes().content();
        const TemplateEntry* entry = content ? content->findTemplate(data->get<std::string>()) : nullptr;
        if (!entry) return fmt::format("create: no template named {}", excerpt(*data));
        root = &entry->root;
        file = entry->file;
    } else if (!data->is_object()) {
        return fmt::format("create: expected a template name or entity data, got {}", jsonTypeName(*data));
    }
    std::vector<DataError> errors;
    SceneReader reader(m_world, m_world.scenes().content());
    StagedTree staged = reader.readTree(*root, file, errors, parent);
    if (!staged.ok || staged.roots.empty()) {
        // The staged entities are given back when reading failed, so a broken tree leaves no
        // half-built entities behind.
        m_world.discardStaged(staged.roots);
        for (const DataError& e : errors)
            emit({{"dataError", e.text()}});
        return fmt::format("create: the entity data has {} problem(s)", errors.size());
    }
    // Named, tagged and placed while still inert: its creation steps see what a scene would give it.
    const Entity e = staged.roots.front();
    if (name) e.setName(*name);
    if (tag) e.setTag(*tag);
    if (layer) e.setLayer(*layer);
    if (active) e.setActive(*active);
    Transform t = e.transform();
    const bool inLocal = local.value_or(false);
    if (position) {
        const Vec3 p((*position)[0], (*position)[1], (*position)[2]);
        inLocal ? t.setLocalPosition(p) : t.setPosition(p);
    }
    if (rotation) {
        const Quat q = fromEuler(Vec3((*rotation)[0], (*rotation)[1], (*rotation)[2]));
        inLocal ? t.setLocalRotation(q) : t.setRotation(q);
    }
    m_world.commitStaged(staged.roots);
    // Creation code runs during the commit and may remove the new entity, so the handle is tested
    // again before its path is printed.
    if (!e) return "create: the entity was removed while it was created";
    emit({{"created", m_world.pathOf(e)}});
    return {};
}

// The step word holds an object, so two StepArgs are used: the outer one accepts nothing besides
// "input" and the inner one checks the keys inside, with errors prefixed by "input.".
std::string ScenarioRunner::stepInput(StepArgs& a) {
    const Json* given = a.object("input", true);
    if (std::string e = a.check(); !e.empty()) return e;
    StepArgs in(*given, "input");
    Input& input = m_world.services().input;
    // Pressing is the default, and the one flag applies to key, button and pointer alike. A key
    // pressed by a step is let go by a later one with "down": false or with releaseAll.
    const bool down = in.boolean("down").value_or(true);
    const Json* key = in.any("key");
    const auto button = in.text("button");
    const auto pointer = in.numbers("pointer", 2);
    const Json* touches = in.array("touches");
    const auto axis = in.text("axis");
    const auto axisValue = in.number("value");
    const auto accel = in.numbers("accelerometer", 3);
    const bool releaseAll = in.boolean("releaseAll").value_or(false);
    if (std::string e = in.check(); !e.empty()) return "input." + e;
    std::optional<Key> k;
    if (key && !(k = keyOf(*key))) return fmt::format("input.key: unknown key {}", excerpt(*key));
    if (axis && !axisValue) return "input.value: the axis needs a numeric value";
    std::vector<Touch> list;
    if (touches)
        for (std::size_t i = 0; i < touches->size(); ++i) {
            const Json& t = (*touches)[i];
            if (!t.is_object()) return fmt::format("input.touches[{}]: expected an object", i);
            StepArgs ta(t, "touch");
            Touch touch;
            // A touch without an id gets 0 and one without a phase begins, so several fingers need
            // ids of their own to be told apart.
            touch.id = ta.integer("id").value_or(0);
            const auto pos = ta.numbers("position", 2);
            const std::string phase = ta.text("phase").value_or("began");
            if (std::string e = ta.check(); !e.empty()) return fmt::format("input.touches[{}].{}", i, e);
            if (pos) touch.position = Vec2((*pos)[0], (*pos)[1]);
            constexpr std::pair<const char*, TouchPhase> kPhases[] = {{"began", TouchPhase::Began},
                                                                      {"moved", TouchPhase::Moved},
                                                                      {"stationary", TouchPhase::Stationary},
                                                                      {"ended", TouchPhase::Ended},
                                                                      {"canceled", TouchPhase::Canceled}};
            bool known = false;
            for (const auto& [n, value] : kPhases)
                if (phase == n) {
                    touch.phase = value;
                    known = true;
                }
            if (!known) return fmt::format("input.touches[{}].phase: unknown phase \"{}\"", i, phase);
            list.push_back(touch);
        }
    // Applied after the whole step has been validated, so an error in, say, the third touch leaves
    // the input untouched. releaseAll comes last and therefore acts after the presses of the same
    // step.
    if (k) input.setKey(*k, down);
    if (button) input.setButton(*button, down);
    if (pointer) input.setPointer(Vec2((*pointer)[0], (*pointer)[1]), down);
    // Tests whether the list was given, not whether it has entries: an empty list is passed on as
    // "no touches", while leaving the key out changes nothing.
    if (touches) input.setTouches(list);
    if (axis) input.setAxis(*axis, static_cast<float>(*axisValue));
    if (accel) input.setAcceleration(Vec3((*accel)[0], (*accel)[1], (*accel)[2]));
    if (releaseAll) input.releaseAll();
    return {};
}

std::string ScenarioRunner::stepPrint(StepArgs& a) {
    const auto what = a.text("print", true);
    if (std::string e = a.check(); !e.empty()) return e;
    const std::string& kind = *what;
    if (kind == "hash") {
        // Printed as text of 16 hex digits, since many JSON readers keep numbers as doubles and
        // would round a 64-bit value.
        emit({{"hash", fmt::format("{:016x}", stateHash(m_world))}});
    } else if (kind == "entities" || kind == "state") {
        emit({{"entities", describeWorld(m_world)}});
    } else if (kind == "time") {
        emit({{"timeScale", m_world.time().timeScale()},
              {"unscaledTime", m_world.time().unscaledTime()},
              {"physicsTicks", m_world.time().physicsTickCount()}});
    } else if (kind == "log") {
        const auto& lines = m_capture.lines();
        Json out = Json::array();
        // Starts after the last line printed by an earlier log step, so each line is shown once.
        // The capture itself keeps its lines, and expectLog and expectCount are not affected by
        // what was printed.
        for (std::size_t i = m_logSeen; i < lines.size(); ++i)
            out.push_back(lines[i]);
        m_logSeen = lines.size();
        emit({{"log", std::move(out)}});
    } else if (kind == "scene") {
        emit({{"scene", m_world.scenes().activeIndex()}, {"name", m_world.scenes().activeName()}});
    } else {
        // Whatever is not a reserved word is taken as an entity path; inactive entities are found
        // too.
        const Entity e = findAny(kind);
        if (!e)
            return fmt::format("print: \"{}\" is neither hash, entities, time, log, scene nor an entity",
                               kind);
        Json one = Json::array();
        describeEntity(m_world, e, one);
        // describeEntity() also appends the descendants, so the first entry, the entity itself, is
        // picked out.
        emit({{"entity", one.front()}});
    }
    return {};
}

void ScenarioRunner::addEngineSteps() {
    using R = ScenarioRunner;
    // Wraps a member function in the handler signature. The runner comes in as an argument at call
    // time, so the member runs on the runner that executes the step.
    auto member = [this](std::string (R::*fn)(StepArgs&)) {
        return [fn](StepArgs& a, R& r) { return (r.*fn)(a); };
    };
    // --- time ---
    addStep("frames", [](StepArgs& a, R& r) -> std::string {
        const auto n = a.integer("frames", true);
        if (std::string e = a.check(); !e.empty()) return e;
        if (*n < 0) return "frames: must be 0 or more";
        // Compared with the whole budget before any frame runs, so the step either runs completely
        // or not at all.
        if (*n > r.framesLeft())
            return fmt::format("frames: {} is more than the {} frames one step may still run", *n,
                               r.framesLeft());
        r.world().frames(*n);
        return {};
    });
    addStep("seconds", [](StepArgs& a, R& r) -> std::string {
        const auto s = a.number("seconds", true);
        if (std::string e = a.check(); !e.empty()) return e;
        if (!(*s >= 0 && *s <= kMaxStepSeconds))
            return fmt::format("seconds: {} is outside the 0..{} s one step may advance", *s,
                               kMaxStepSeconds);
        // Game time at the time scale, real time while paused: how many frames that takes is known before
        // any runs, so a step that cannot finish is refused instead of stopping part way.
        const Time& time = r.world().time();
        const bool paused = time.timeScale() <= 0.f;
        const std::int64_t target = secondsToNs(*s);
        // Game time advances by the frame length times the scale. With a frame of, say, 20 ms and
        // scale 0.5 each frame gives 10 ms, so 1 s needs 100 frames. While paused the real clock
        // is used, which the scale does not slow.
        const double perFrame = static_cast<double>(kHeadlessFrameNs) * (paused ? 1.0 : time.timeScale());
        const double needed = std::ceil(static_cast<double>(target) / perFrame);
        if (needed > static_cast<double>(r.framesLeft()))
            return fmt::format(
                "seconds: {} s at time scale {} takes {:.0f} frames, more than the {} one step "
                "may still run",
                *s, time.timeScale(), needed, r.framesLeft());
        const std::int64_t startGame = time.gameNs();
        const std::int64_t startReal = time.realNs();
        // The target is tested before each frame, so 0 seconds runs none.
        for (;;) {
            // Looked at anew each round because game code may pause or resume in between. Both
            // clocks are measured from the start of the step, so switching from one to the other
            // needs no bookkeeping.
            const bool nowPaused = time.timeScale() <= 0.f;
            const std::int64_t elapsed = nowPaused ? time.realNs() - startReal : time.gameNs() - startGame;
            if (elapsed >= target) return {};
            // The game may change the time scale meanwhile; the step's frame budget still holds.
            if (std::string e = r.frame("seconds"); !e.empty())
                return fmt::format("{} ({:.3f} of {} s passed)", e, nsToSeconds(elapsed), *s);
        }
    });
    addStep("physicsTicks", [](StepArgs& a, R& r) -> std::string {
        const auto n = a.integer("physicsTicks", true);
        if (std::string e = a.check(); !e.empty()) return e;
        if (*n < 0) return "physicsTicks: must be 0 or more";
        Time& time = r.world().time();
        // Two frames or more a tick (below); the whole count must fit the step's frames.
        if (static_cast<std::int64_t>(*n) * 2 > r.framesLeft())
            return fmt::format("physicsTicks: {} ticks take more than the {} frames one step may still run",
                               *n, r.framesLeft());
        // With a scale of 0 game time stands still and the wait could not end. Asking for 0 ticks
        // is still fine, as the loop below then does not run.
        if (*n > 0 && time.timeScale() <= 0.f)
            return "physicsTicks: the time scale is 0, no physics tick runs";
        // Half a physics step of game time is the most a frame may cover. At scale 4 the frame is
        // an eighth of the step in real time, times 4 gives one half; below scale 1 the frame is
        // not lengthened, so a tick takes more frames.
        const std::int64_t target = time.physicsTickCount() + *n;
        // Frames short enough that none runs two ticks, so the count lands exactly.
        const auto frameNs = static_cast<std::int64_t>(kPhysicsStepNs / std::max(1.f, time.timeScale()) / 2);
        for (std::int64_t guard = 0; time.physicsTickCount() < target; ++guard) {
            // Scale 1 and above need two frames a tick, scale 0.25 needs eight, which the guard of
            // 8 per tick plus 8 still covers. The frame budget is tested here because the frames
            // below do not pass through the runner's own frame().
            if (guard > std::int64_t{*n} * 8 + 8 || r.framesLeft() <= 0)
                return fmt::format("physicsTicks: the physics ticks did not advance ({} of {} ran)",
                                   time.physicsTickCount() - (target - *n), *n);
            r.world().frame(frameNs);
        }
        // Confirms that the half-step frames kept their promise; an overshoot is reported instead
        // of letting later steps run at the wrong tick.
        if (time.physicsTickCount() != target)
            return fmt::format("physicsTicks: ran {} ticks past the target",
                               time.physicsTickCount() - target);
        return {};
    });
    addStep("timeScale", [](StepArgs& a, R& r) -> std::string {
        const auto s = a.number("timeScale", true);
        if (std::string e = a.check(); !e.empty()) return e;
        if (!(*s >= 0 && *s <= kMaxTimeScale))
            return fmt::format("timeScale: {} is outside 0..{}", *s, kMaxTimeScale);
        // The scale stays in force for the following steps, and 0 pauses game time.
        r.world().time().setTimeScale(static_cast<float>(*s));
        return {};
    });
    addStep("repeat", [](StepArgs& a, R& r) -> std::string {
        // {"repeat": 5, "steps": [...]}: the inner steps again and again; the first error stops it.
        const auto n = a.integer("repeat", true);
        const Json* steps = a.array("steps", true);
        if (std::string e = a.check(); !e.empty()) return e;
        if (*n < 0) return "repeat: must be 0 or more rounds";
        // Counted out before it starts, inner repeats multiplied in (rounds of no step still take time), so
        // a run that cannot finish is refused instead of printing a million lines first.
        const std::int64_t each = std::max<std::int64_t>(1, innerStepCount(*steps));
        // Multiplied as doubles, because two large integers could overflow. The text says "over"
        // when the count for one round was capped and its true size is unknown.
        if (static_cast<double>(*n) * static_cast<double>(each) > static_cast<double>(r.m_maxInnerSteps))
            return fmt::format("repeat: {} rounds of {}{} inner step(s) is more than the {} one step may run",
                               *n, each > r.m_maxInnerSteps ? "over " : "", std::min(each, r.m_maxInnerSteps),
                               r.m_maxInnerSteps);
        for (int i = 0; i < *n; ++i)
            for (std::size_t k = 0; k < steps->size(); ++k)
                if (std::string error = r.runStep((*steps)[k]); !error.empty())
                    return fmt::format("steps[{}] (round {}): {}", k, i, error);
        return {};
    });
    addStep("until", member(&R::stepUntil));
    // --- scenes, entities and components ---
    addStep("load", member(&R::stepLoad));
    addStep("holdLoad", [](StepArgs& a, R& r) -> std::string {
        const auto hold = a.boolean("holdLoad", true);
        if (std::string e = a.check(); !e.empty()) return e;
        // The hold stays until another holdLoad step lifts it or the runner is destroyed.
        r.world().scenes().holdBackgroundActivation(*hold);
        return {};
    });
    addStep("spawn", [](StepArgs& a, R& r) -> std::string {
        const auto name = a.text("spawn", true);
        const auto position = a.numbers("position", 3);
        const auto rotation = a.numbers("rotation", 3);
        if (std::string e = a.check(); !e.empty()) return e;
        // Without a position the entity goes to the origin, and without a rotation it gets the
        // identity.
        const Vec3 p = position ? Vec3((*position)[0], (*position)[1], (*position)[2]) : Vec3(0.f);
        const Quat q = rotation ? fromEuler(Vec3((*rotation)[0], (*rotation)[1], (*rotation)[2])) : kIdentity;
        const Entity e = r.world().scenes().spawn({*name}, p, q);
        if (!e) return fmt::format("spawn: cannot spawn \"{}\"", *name);
        r.emit({{"spawned", r.world().pathOf(e)}});
        return {};
    });
    addStep("create", member(&R::stepCreate));
    addStep("setParent", [](StepArgs& a, R& r) -> std::string {
        std::string error;
        const Entity e = r.entityAt(a, "setParent", error);
        // Read untyped because null is a meaningful value: it moves the entity to the top level.
        // The key is required, so that forgetting it is not mistaken for null.
        const Json* parent = a.any("parent", true);
        const bool keepWorld = a.boolean("keepWorld").value_or(true);
        if (std::string bad = a.check(); !bad.empty()) return bad;
        if (!e) return error;
        Entity p;
        if (!parent->is_null()) {
            if (!parent->is_string())
                return fmt::format("parent: expected a path or null, got {}", jsonTypeName(*parent));
            p = r.findAny(parent->get<std::string>());
            if (!p) return fmt::format("parent: no entity at {}", excerpt(*parent));
            // Hanging an entity below itself or one of its descendants would close a loop, and the
            // recursive walks over children would not end.
            if (p == e || p.transform().isChildOf(e)) return "parent: an entity cannot go under itself";
        }
        e.transform().setParent(p, keepWorld);
        return {};
    });
    addStep("place", [](StepArgs& a, R& r) -> std::string {
        std::string error;
        const Entity e = r.entityAt(a, "place", error);
        const auto position = a.numbers("position", 3);
        const auto rotation = a.numbers("rotation", 3);
        const bool local = a.boolean("local").value_or(false);
        if (std::string bad = a.check(); !bad.empty()) return bad;
        if (!e) return error;
        // A place step that moves nothing is most likely a misspelling, so at least one of the two
        // is demanded. Either one alone leaves the other as it is.
        if (!position && !rotation) return "position: is missing (or rotation)";
        Transform t = e.transform();
        if (position) {
            const Vec3 p((*position)[0], (*position)[1], (*position)[2]);
            local ? t.setLocalPosition(p) : t.setPosition(p);
        }
        if (rotation) {
            const Quat q = fromEuler(Vec3((*rotation)[0], (*rotation)[1], (*rotation)[2]));
            local ? t.setLocalRotation(q) : t.setRotation(q);
        }
        return {};
    });
    addStep("setActive", [](StepArgs& a, R& r) -> std::string {
        std::string error;
        const Entity e = r.entityAt(a, "setActive", error);
        const auto value = a.boolean("value", true);
        if (std::string bad = a.check(); !bad.empty()) return bad;
        if (!e) return error;
        e.setActive(*value);
        return {};
    });
    addStep("setEnabled", [](StepArgs& a, R& r) -> std::string {
        std::string error;
        const Entity e = r.entityAt(a, "setEnabled", error);
        Behaviour* c = e ? r.componentOf(e, a, error) : nullptr;
        const auto value = a.boolean("value", true);
        if (std::string bad = a.check(); !bad.empty()) return bad;
        if (!c) return error;
        c->setEnabled(*value);
        return {};
    });
    addStep("setTag", [](StepArgs& a, R& r) -> std::string {
        std::string error;
        const Entity e = r.entityAt(a, "setTag", error);
        const auto value = a.text("value", true);
        if (std::string bad = a.check(); !bad.empty()) return bad;
        if (!e) return error;
        e.setTag(*value);
        return {};
    });
    addStep("setLayer", [](StepArgs& a, R& r) -> std::string {
        std::string error;
        const Entity e = r.entityAt(a, "setLayer", error);
        const auto value = a.integer("value", true);
        if (std::string bad = a.check(); !bad.empty()) return bad;
        if (!e) return error;
        // The same range as in create, tested before the entity is changed.
        if (*value < 0 || *value > 31) return fmt::format("value: layer {} is outside 0..31", *value);
        e.setLayer(*value);
        return {};
    });
    addStep("addComponent", [](StepArgs& a, R& r) -> std::string {
        std::string error;
        const Entity e = r.entityAt(a, "addComponent", error);
        const auto type = a.text("component", true);
        const Json* fields = a.object("fields");
        if (std::string bad = a.check(); !bad.empty()) return bad;
        if (!e) return error;
        const ClassInfo* info = r.world().registry().find(*type);
        if (!info) return fmt::format("component: no component class {}", *type);
        // Unknown field names first, so a misspelt one adds nothing.
        std::vector<DataError> errors;
        ReadContext ctx = r.readContext(errors);
        ctx.entityPath = r.world().pathOf(e);
        if (fields)
            for (const auto& [key, value] : fields->items())
                if (!info->findField(key))
                    return fmt::format("fields.{}: {} has no field {}", key, *type, key);
        // The component is added first and its fields are read into it afterwards. A value that
        // cannot be converted fails the step, but the component stays on the entity.
        Behaviour* c = r.world().addComponent(e, *info);
        if (!c) return fmt::format("component: {} cannot take a {}", r.world().pathOf(e), *type);
        if (fields) {
            ctx.pushField("fields");
            readRecordFields(*fields, c, *info, ctx);
        }
        return errors.empty() ? std::string() : fmt::format("fields: {}", errors.front().message);
    });
    addStep("remove", [](StepArgs& a, R& r) -> std::string {
        std::string error;
        const Entity e = r.entityAt(a, "remove", error);
        const auto delay = a.number("delay");
        if (std::string bad = a.check(); !bad.empty()) return bad;
        if (!e) return error;
        // Capped at the time one step may advance; without a delay the removal is requested with
        // 0.
        if (delay && !(*delay >= 0 && *delay <= kMaxStepSeconds))
            return fmt::format("delay: {} is outside 0..{} s", *delay, kMaxStepSeconds);
        r.world().remove(e, static_cast<float>(delay.value_or(0.0)));
        return {};
    });
    // --- operations and fields ---
    addStep("call", member(&R::stepCall));
    addStep("message", member(&R::stepCall));
    addStep("callGlobal", [](StepArgs& a, R& r) -> std::string {
        const auto name = a.text("callGlobal", true);
        if (std::string e = a.check(); !e.empty()) return e;
        const auto it = r.m_globals.find(*name);
        if (it == r.m_globals.end()) {
            std::string known;
            // The names are listed so that a misspelt operation can be corrected from the error
            // line alone.
            for (const auto& [n, fn] : r.m_globals)
                known += (known.empty() ? "" : ", ") + n;
            return fmt::format("callGlobal: no operation {} (there are: {})", *name,
                               known.empty() ? "none" : known);
        }
        it->second();
        return {};
    });
    addStep("set", [](StepArgs& a, R& r) -> std::string {
        // Asked for before writeTarget() so that its check() already knows "value". The pointer
        // may lead to a JSON null, which is passed on as the value to write.
        const Json* value = a.any("value", true);
        if (!value) return a.check();
        return r.writeTarget(a, "set", *value);
    });
    addStep("get", [](StepArgs& a, R& r) -> std::string {
        Json value;
        if (std::string e = r.readTarget(a, "get", value); !e.empty()) return e;
        // readTarget() asks for the keys but does not finish with check() on success, so unknown
        // keys are caught here.
        if (std::string e = a.check(); !e.empty()) return e;
        Json line = a.json();
        line["value"] = value;
        r.emit(std::move(line));
        return {};
    });
    addStep("probe", [](StepArgs& a, R& r) -> std::string {
        std::string error;
        const Entity e = r.entityAt(a, "probe", error);
        if (std::string bad = a.check(); !bad.empty()) return bad;
        if (!e) return error;
        // Creates an empty list for a newly probed entity and leaves an existing one alone, so
        // probing twice does not lose recorded calls.
        r.m_probes[entityKey(e)];
        r.m_world.observeCalls([&r](Entity target, const Behaviour* c, std::string_view op, const Arg& arg) {
            // The observer looks the target up in m_probes, so it serves each probed entity and
            // not just the one named in this step. Calls on other entities are dropped.
            const auto it = r.m_probes.find(entityKey(target));
            if (it == r.m_probes.end()) return;
            // The component can be null, in which case its name is recorded as empty text. The
            // frame number is taken now, so expectCalls can check when a call happened.
            ProbeCall call{c ? r.m_world.classOf(*c).name : std::string(), std::string(op), argJson(arg),
                           r.m_world.time().frameCount()};
            r.emit({{"probe", r.m_world.pathOf(target)},
                    {"component", call.component},
                    {"op", call.op},
                    {"arg", call.arg}});
            // Stored even while printing is off, so calls made during a silenced step are still
            // counted. It comes after the print because the record is moved away.
            it->second.push_back(std::move(call));
        });
        return {};
    });
    // --- the platform ---
    addStep("screen", [](StepArgs& a, R& r) -> std::string {
        const auto size = a.numbers("screen", 2, true);
        const auto dpi = a.number("dpi");
        if (std::string e = a.check(); !e.empty()) return e;
        constexpr double kMaxPixels = 16384;
        // Sides must be whole numbers, since they are cast to int below and a fraction would be
        // cut off silently.
        for (const double side : *size)
            if (!(side >= 1 && side <= kMaxPixels && side == std::floor(side)))
                return fmt::format("screen: width and height are whole numbers of 1..{}, got {}", kMaxPixels,
                                   side);
        if (dpi && !(*dpi > 0 && *dpi <= 10000)) return fmt::format("dpi: {} is outside 0..10000", *dpi);
        Screen& screen = r.world().services().screen;
        screen.width = static_cast<int>((*size)[0]);
        screen.height = static_cast<int>((*size)[1]);
        // A step without dpi keeps the previous density and changes the size alone.
        if (dpi) screen.dpi = static_cast<float>(*dpi);
        return {};
    });
    addStep("setPref", [](StepArgs& a, R& r) -> std::string {
        const auto key = a.text("setPref", true);
        const auto value = a.integer("value", true);
        if (std::string e = a.check(); !e.empty()) return e;
        r.world().services().prefs->setInt(*key, *value);
        return {};
    });
    addStep("deletePref", [](StepArgs& a, R& r) -> std::string {
        const auto key = a.text("deletePref", true);
        if (std::string e = a.check(); !e.empty()) return e;
        r.world().services().prefs->deleteKey(*key);
        return {};
    });
    addStep("input", member(&R::stepInput));
    addStep("print", member(&R::stepPrint));
    // --- expectations ---
    addStep("expect", member(&R::stepExpect));
    addStep("expectCount", member(&R::stepExpectCount));
    addStep("expectLog", [](StepArgs& a, R& r) -> std::string {
        const auto line = a.text("expectLog", true);
        // With "present": false the step succeeds when the line has not been logged, and the whole
        // capture is searched, including lines that a print step has already shown.
        const bool wanted = a.boolean("present").value_or(true);
        if (std::string e = a.check(); !e.empty()) return e;
        if (r.m_capture.contains(*line) != wanted)
            return fmt::format("expectLog: log line \"{}\" {}", *line,
                               wanted ? "was not written" : "was written");
        r.emit({{"expectLog", *line}, {"ok", true}});
        return {};
    });
    addStep("expectPref", [](StepArgs& a, R& r) -> std::string {
        const auto name = a.text("expectPref", true);
        const Json* equals = a.any("equals", true);
        if (std::string e = a.check(); !e.empty()) return e;
        PreferenceStore& prefs = *r.world().services().prefs;
        // A preference that does not exist reads as null, so "equals": null checks that it is
        // unset and 0 checks for a stored zero.
        const Json actual = prefs.hasKey(*name) ? Json(prefs.getInt(*name)) : Json(nullptr);
        if (actual != *equals)
            return fmt::format("expectPref: preference {}: expected {}, got {}", *name, excerpt(*equals),
                               excerpt(actual));
        r.emit({{"expectPref", *name}, {"ok", true}, {"value", actual}});
        return {};
    });
    addStep("expectEntity", [](StepArgs& a, R& r) -> std::string {
        const auto path = a.text("expectEntity", true);
        const bool wanted = a.boolean("exists").value_or(true);
        if (std::string e = a.check(); !e.empty()) return e;
        // Uses the world's own lookup and not findAny(), so an inactive entity counts as absent.
        // That is why the message speaks of an active entity.
        const bool found = static_cast<bool>(r.world().find(*path));
        if (found != wanted)
            return fmt::format("expectEntity: \"{}\" {}", *path,
                               found ? "exists" : "is not an active entity");
        r.emit({{"expectEntity", *path}, {"ok", true}});
        return {};
    });
    addStep("expectCalls", [](StepArgs& a, R& r) -> std::string {
        std::string error;
        const Entity e = r.entityAt(a, "expectCalls", error);
        const auto op = a.text("op");
        const Json* expected = a.array("equals", true);
        if (std::string bad = a.check(); !bad.empty()) return bad;
        if (!e) return error;
        const auto* calls = r.probeOf(e);
        if (!calls)
            return fmt::format("expectCalls: {} has no probe (add {{\"probe\": path}} first)",
                               r.world().pathOf(e));
        // The recorded calls are turned into JSON first, filtered by op when one is given, so that
        // they can be compared key by key and also printed in the error.
        Json actual = Json::array();
        for (const ProbeCall& c : *calls)
            if (!op || c.op == *op)
                actual.push_back(
                    {{"component", c.component}, {"op", c.op}, {"arg", c.arg}, {"frame", c.frame}});
        // Each expected call names only what it checks, in order.
        bool same = actual.size() == expected->size();
        // The number of calls must agree, then each is compared with the entry at its position.
        // {"op": "Open"} ignores component, argument and frame; adding "arg": 2 checks the
        // argument too. A key no call has is an error, not a mismatch.
        for (std::size_t i = 0; same && i < actual.size(); ++i) {
            if (!(*expected)[i].is_object()) return fmt::format("equals[{}]: expected an object", i);
            for (const auto& [key, value] : (*expected)[i].items())
                if (!actual[i].contains(key))
                    return fmt::format("equals[{}].{}: a call has component, op, arg, frame", i, key);
                else if (actual[i][key] != value)
                    same = false;
        }
        // A longer excerpt than elsewhere, because a list of calls cut after 120 bytes would
        // seldom show where the two differ.
        if (!same)
            return fmt::format("expectCalls: expected {}, got {}", excerpt(*expected, 2000),
                               excerpt(actual, 2000));
        r.emit({{"expectCalls", r.world().pathOf(e)}, {"ok", true}});
        return {};
    });
}

// Lists inactive entities too, in the order of the roots and, below each, parent before child. It
// needs no runner, only a world.
Json ScenarioRunner::describeWorld(World& world) {
    std::vector<Entity> roots;
    world.roots(roots);
    Json out = Json::array();
    for (const Entity& r : roots)
        describeEntity(world, r, out);
    return out;
}

// Two worlds give the same hash when entities, component fields, game time, frame count and random
// state are written alike. Static fields, registered records and the log are not part of it, so a
// difference there goes unnoticed.
std::uint64_t ScenarioRunner::stateHash(World& world) {
    Json state = {{"entities", describeWorld(world)},
                  {"gameNs", world.time().gameNs()},
                  {"frames", world.time().frameCount()},
                  {"random", world.services().random.state()}};
    // JSON objects keep their keys sorted, so the text does not depend on the order in which keys
    // were inserted. The order of entities and components does count.
    return hashName(jsonText(state));
}

} // namespace engine
