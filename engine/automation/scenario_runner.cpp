#include "engine/automation/scenario_runner.h"

#include "engine/core/world.h"
#include "engine/reflect/codec.h"
#include "engine/reflect/registry.h"
#include "engine/scene/content.h"
#include "engine/scene/scene_manager.h"

#include <fmt/format.h>

#include <cmath>

namespace engine {

namespace {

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

std::optional<Key> keyOf(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    const Key k = keyFromName(v.get<std::string>());
    return k == Key::Unknown ? std::nullopt : std::optional<Key>(k);
}

} // namespace

ScenarioRunner::ScenarioRunner(World& world, std::ostream& out)
    : m_world(world), m_out(out), m_originalLog(world.services().log), m_tee(*m_originalLog, m_capture) {
    world.services().log = &m_tee;
}

ScenarioRunner::~ScenarioRunner() {
    m_world.services().log = m_originalLog;
}

void ScenarioRunner::addStep(std::string key, StepHandler handler) {
    m_steps[std::move(key)] = std::move(handler);
}

void ScenarioRunner::emit(Json line) {
    line["frame"] = m_world.time().frameCount();
    line["time"] = std::round(m_world.time().timeAsDouble() * 1e6) / 1e6;
    m_out << line.dump() << '\n';
    m_out.flush();
}

Entity ScenarioRunner::entityAt(const Json& step, const char* key, std::string& error) const {
    if (!step.contains(key) || !step[key].is_string()) {
        error = fmt::format("\"{}\" must be an entity path", key);
        return {};
    }
    const std::string path = step[key].get<std::string>();
    const Entity e = m_world.find(path);
    if (!e) error = fmt::format("no active entity at \"{}\"", path);
    return e;
}

Behaviour* ScenarioRunner::componentOf(Entity e, const Json& step, std::string& error) const {
    if (!step.contains("component") || !step["component"].is_string()) {
        error = "\"component\" must name a component type";
        return nullptr;
    }
    const std::string type = step["component"].get<std::string>();
    for (Behaviour* c : e.components())
        if (m_world.classOf(*c).name == type) return c;
    error = fmt::format("{} has no {}", m_world.pathOf(e), type);
    return nullptr;
}

int ScenarioRunner::run(const Json& scenario, const std::string& file) {
    m_file = file;
    if (!scenario.is_object() || !scenario.contains("steps") || !scenario["steps"].is_array()) {
        m_out << Json{{"error", fmt::format("{}: a scenario is {{\"steps\": [...]}}", file)}}.dump() << '\n';
        return 2;
    }
    if (scenario.contains("seed") && scenario["seed"].is_number_integer())
        m_world.services().random.reseed(scenario["seed"].get<std::uint64_t>());
    const Json& steps = scenario["steps"];
    for (m_stepIndex = 0; m_stepIndex < steps.size(); ++m_stepIndex) {
        const std::string error = runStep(steps[m_stepIndex]);
        if (error.empty()) continue;
        ++m_failures;
        emit({{"step", m_stepIndex}, {"error", error}, {"at", steps[m_stepIndex]}});
    }
    emit({{"done", true}, {"failures", m_failures}});
    return m_failures ? 1 : 0;
}

std::string ScenarioRunner::stepKind(const Json& step) const {
    // JSON objects have no key order, so a step is known by which of the step words it holds.
    static constexpr const char* kBuiltIn[] = {
        "frames", "seconds", "timeScale", "load",         "call",       "message",
        "set",    "get",     "setActive", "spawn",        "remove",     "input",
        "print",  "expect",  "expectLog", "expectEntity", "expectPref", "repeat"};
    for (const char* k : kBuiltIn)
        if (step.contains(k)) return k;
    for (const auto& [k, handler] : m_steps)
        if (step.contains(k)) return k;
    return {};
}

std::string ScenarioRunner::runStep(const Json& step) {
    if (!step.is_object() || step.empty()) return "a step is an object";
    const std::string key = stepKind(step);
    if (key.empty()) return fmt::format("unknown step {}", step.dump());
    if (const auto it = m_steps.find(key); it != m_steps.end()) return it->second(step, *this);

    if (key == "frames") {
        if (!step[key].is_number_integer() || step[key].get<int>() < 0) return "\"frames\" must be a count";
        m_world.frames(step[key].get<int>());
        return {};
    }
    if (key == "seconds") {
        if (!step[key].is_number() || step[key].get<double>() < 0) return "\"seconds\" must be a duration";
        m_world.advanceSeconds(step[key].get<double>());
        return {};
    }
    if (key == "timeScale") {
        if (!step[key].is_number()) return "\"timeScale\" must be a number";
        m_world.time().setTimeScale(step[key].get<float>());
        return {};
    }
    if (key == "load") {
        const Json& which = step[key];
        SceneManager& scenes = m_world.scenes();
        std::optional<int> index;
        if (which.is_number_integer())
            index = which.get<int>();
        else if (which.is_string() && scenes.content())
            index = scenes.content()->sceneIndex(which.get<std::string>());
        if (!index) return fmt::format("no scene {}", which.dump());
        std::vector<DataError> errors = scenes.loadNow(*index);
        for (const DataError& e : errors)
            emit({{"dataError", e.text()}});
        return errors.empty() ? std::string()
                              : fmt::format("scene {} has {} problem(s)", which.dump(), errors.size());
    }
    if (key == "call" || key == "message") {
        std::string error;
        const Entity e = entityAt(step, key.c_str(), error);
        if (!e) return error;
        Arg arg;
        if (step.contains("arg")) {
            ReadContext ctx;
            Codec<Arg>::read(step["arg"], arg, ctx);
            if (ctx.failed()) return "\"arg\" must be a bool, number or text";
        }
        if (!step.contains("op") || !step["op"].is_string()) return "\"op\" must name an operation";
        const std::string op = step["op"].get<std::string>();
        if (key == "message") {
            m_world.sendMessage(e, OperationName::runtime(op), arg);
            return {};
        }
        Behaviour* c = componentOf(e, step, error);
        if (!c) return error;
        return m_world.call(*c, op, arg) ? std::string() : fmt::format("cannot call {}", op);
    }
    if (key == "set" || key == "get") {
        std::string error;
        const Entity e = entityAt(step, key.c_str(), error);
        if (!e) return error;
        Behaviour* c = componentOf(e, step, error);
        if (!c) return error;
        if (!step.contains("field") || !step["field"].is_string()) return "\"field\" must name a field";
        const FieldInfo* f = m_world.classOf(*c).findField(step["field"].get<std::string>());
        if (!f)
            return fmt::format("{} has no field {}", m_world.classOf(*c).name,
                               step["field"].get<std::string>());
        if (key == "get") {
            emit({{"get", step[key]},
                  {"component", step["component"]},
                  {"field", f->name},
                  {"value", f->write(c)}});
            return {};
        }
        if (!step.contains("value")) return "\"value\" is missing";
        std::vector<DataError> errors;
        ReadContext ctx;
        ctx.file = m_file;
        ctx.entityPath = m_world.pathOf(e);
        ctx.errors = &errors;
        ctx.findEntity = [this](std::string_view path) { return m_world.find(path); };
        f->read(step["value"], c, ctx);
        return errors.empty() ? std::string() : errors.front().message;
    }
    if (key == "setActive") {
        std::string error;
        const std::string path = step[key].is_string() ? step[key].get<std::string>() : "";
        Entity e = m_world.find(path);
        if (!e) {
            // Inactive entities are not found by name; look them up by walking from the roots.
            std::vector<Entity> roots;
            m_world.roots(roots);
            for (const Entity& r : roots) {
                if (path == "/" + r.name())
                    e = r;
                else if (path.rfind("/" + r.name() + "/", 0) == 0)
                    e = r.transform().find(path.substr(r.name().size() + 2));
                if (e) break;
            }
        }
        if (!e) return fmt::format("no entity at \"{}\"", path);
        if (!step.contains("value") || !step["value"].is_boolean()) return "\"value\" must be true or false";
        e.setActive(step["value"].get<bool>());
        return {};
    }
    if (key == "spawn") {
        if (!step[key].is_string()) return "\"spawn\" must name a template";
        Vec3 position(0.f);
        Quat rotation = kIdentity;
        ReadContext ctx;
        if (step.contains("position")) Codec<Vec3>::read(step["position"], position, ctx);
        if (step.contains("rotation")) Codec<Quat>::read(step["rotation"], rotation, ctx);
        if (ctx.failed()) return "bad \"position\" or \"rotation\"";
        const Entity e = m_world.scenes().spawn({step[key].get<std::string>()}, position, rotation);
        if (!e) return fmt::format("cannot spawn {}", step[key].dump());
        emit({{"spawned", m_world.pathOf(e)}});
        return {};
    }
    if (key == "remove") {
        std::string error;
        const Entity e = entityAt(step, "remove", error);
        if (!e) return error;
        m_world.remove(e, step.value("delay", 0.f));
        return {};
    }
    if (key == "repeat") {
        // {"repeat": 5, "steps": [...]}: the inner steps again and again; the first error stops it.
        if (!step[key].is_number_integer() || !step.contains("steps") || !step["steps"].is_array())
            return "\"repeat\" needs a count and \"steps\"";
        for (int i = 0; i < step[key].get<int>(); ++i)
            for (const Json& inner : step["steps"])
                if (std::string error = runStep(inner); !error.empty()) return error;
        return {};
    }
    if (key == "input") return input(step[key]);
    if (key == "print") return print(step);
    if (key == "expect" || key == "expectLog" || key == "expectEntity" || key == "expectPref")
        return expect(step);
    return fmt::format("unknown step \"{}\"", key);
}

std::string ScenarioRunner::input(const Json& in) {
    if (!in.is_object()) return "\"input\" must be an object";
    Input& input = m_world.services().input;
    const bool down = in.value("down", true);
    if (in.contains("key")) {
        const auto key = keyOf(in["key"]);
        if (!key) return fmt::format("unknown key {}", in["key"].dump());
        input.setKey(*key, down);
    }
    if (in.contains("button")) {
        if (!in["button"].is_string()) return "\"button\" must be a name";
        input.setButton(in["button"].get<std::string>(), down);
    }
    if (in.contains("pointer")) {
        Vec2 p(0.f);
        ReadContext ctx;
        Codec<Vec2>::read(in["pointer"], p, ctx);
        if (ctx.failed()) return "\"pointer\" must be [x, y]";
        input.setPointer(p, down);
    }
    if (in.contains("touches")) {
        std::vector<Touch> touches;
        for (const Json& t : in["touches"]) {
            Touch touch;
            touch.id = t.value("id", 0);
            ReadContext ctx;
            if (t.contains("position")) Codec<Vec2>::read(t["position"], touch.position, ctx);
            const std::string phase = t.value("phase", "began");
            constexpr std::pair<const char*, TouchPhase> kPhases[] = {{"began", TouchPhase::Began},
                                                                      {"moved", TouchPhase::Moved},
                                                                      {"stationary", TouchPhase::Stationary},
                                                                      {"ended", TouchPhase::Ended},
                                                                      {"canceled", TouchPhase::Canceled}};
            bool known = false;
            for (const auto& [name, value] : kPhases)
                if (phase == name) {
                    touch.phase = value;
                    known = true;
                }
            if (!known || ctx.failed()) return fmt::format("bad touch {}", t.dump());
            touches.push_back(touch);
        }
        input.setTouches(touches);
    }
    if (in.contains("axis")) {
        if (!in["axis"].is_string() || !in.contains("value") || !in["value"].is_number())
            return "\"axis\" needs a name and a numeric \"value\"";
        input.setAxis(in["axis"].get<std::string>(), in["value"].get<float>());
    }
    if (in.contains("accelerometer")) {
        Vec3 g(0.f);
        ReadContext ctx;
        Codec<Vec3>::read(in["accelerometer"], g, ctx);
        if (ctx.failed()) return "\"accelerometer\" must be [x, y, z]";
        input.setAcceleration(g);
    }
    if (in.value("releaseAll", false)) input.releaseAll();
    return {};
}

std::string ScenarioRunner::print(const Json& step) {
    const Json& what = step["print"];
    const std::string kind = what.is_string() ? what.get<std::string>() : "";
    if (kind == "hash") {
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
        for (std::size_t i = m_logSeen; i < lines.size(); ++i)
            out.push_back(lines[i]);
        m_logSeen = lines.size();
        emit({{"log", std::move(out)}});
    } else if (kind == "scene") {
        emit({{"scene", m_world.scenes().activeIndex()}, {"name", m_world.scenes().activeName()}});
    } else {
        std::string error;
        const Entity e = m_world.find(kind);
        if (!e)
            return fmt::format("print: \"{}\" is neither hash, entities, time, log, scene nor an entity",
                               kind);
        Json one = Json::array();
        describeEntity(m_world, e, one);
        emit({{"entity", one.front()}});
    }
    return {};
}

std::string ScenarioRunner::expect(const Json& step) {
    const std::string key = stepKind(step);
    if (key == "expectLog") {
        if (!step[key].is_string()) return "\"expectLog\" must be a log line";
        const std::string line = step[key].get<std::string>();
        const bool wanted = step.value("present", true);
        if (m_capture.contains(line) != wanted)
            return fmt::format("log line \"{}\" {}", line, wanted ? "was not written" : "was written");
        emit({{"expectLog", line}, {"ok", true}});
        return {};
    }
    if (key == "expectPref") {
        if (!step[key].is_string() || !step.contains("equals"))
            return "\"expectPref\" needs a key and \"equals\"";
        const std::string name = step[key].get<std::string>();
        PreferenceStore& prefs = *m_world.services().prefs;
        const Json actual = prefs.hasKey(name) ? Json(prefs.getInt(name)) : Json(nullptr);
        if (actual != step["equals"])
            return fmt::format("preference {}: expected {}, got {}", name, step["equals"].dump(),
                               actual.dump());
        emit({{"expectPref", name}, {"ok", true}, {"value", actual}});
        return {};
    }
    if (key == "expectEntity") {
        if (!step[key].is_string()) return "\"expectEntity\" must be a path";
        const bool wanted = step.value("exists", true);
        const bool found = static_cast<bool>(m_world.find(step[key].get<std::string>()));
        if (found != wanted)
            return fmt::format("entity {} {}", step[key].dump(), found ? "exists" : "not found");
        emit({{"expectEntity", step[key]}, {"ok", true}});
        return {};
    }
    // {"expect": "/Path", "component": "T", "field": "f", "equals": v, "tolerance": t}
    std::string error;
    Json actual;
    if (step["expect"].is_string() && step["expect"].get<std::string>() == "scene") {
        actual = m_world.scenes().activeIndex();
    } else if (step["expect"].is_string() && step["expect"].get<std::string>() == "timeScale") {
        actual = m_world.time().timeScale();
    } else {
        const Entity e = entityAt(step, "expect", error);
        if (!e) return error;
        if (step.contains("active")) {
            actual = e.activeInHierarchy();
        } else {
            Behaviour* c = componentOf(e, step, error);
            if (!c) return error;
            const FieldInfo* f = step.contains("field") && step["field"].is_string()
                                     ? m_world.classOf(*c).findField(step["field"].get<std::string>())
                                     : nullptr;
            if (!f) return "\"field\" must name a field of the component";
            actual = f->write(c);
        }
    }
    const Json expected = step.contains("active") ? step["active"] : step.value("equals", Json());
    if (!jsonNear(actual, expected, step.value("tolerance", 1e-6)))
        return fmt::format("expected {}, got {}", expected.dump(), actual.dump());
    emit({{"expect", step["expect"]}, {"ok", true}, {"value", actual}});
    return {};
}

Json ScenarioRunner::describeWorld(World& world) {
    std::vector<Entity> roots;
    world.roots(roots);
    Json out = Json::array();
    for (const Entity& r : roots)
        describeEntity(world, r, out);
    return out;
}

std::uint64_t ScenarioRunner::stateHash(World& world) {
    Json state = {{"entities", describeWorld(world)},
                  {"gameNs", world.time().gameNs()},
                  {"frames", world.time().frameCount()},
                  {"random", world.services().random.state()}};
    return hashName(state.dump());
}

} // namespace engine
