/*
 * Gives the scenario runner this game's own step words, so a JSON scenario can press widgets, tap
 * the world, drive ads, inject contacts and read engine state. The GameSteps constructor registers
 * functions that read their arguments from StepArgs, call check() before using them, and return an
 * empty string on success or the error text. A contact is only queued by its step:
 * GameSteps::Contacts holds it until the next physics step and then runs the components' hooks.
 * The registered functions refer to the game systems and to that queue, so both must outlive the
 * last step run. addLabScenes separately extends the content's scene list.
 */
#include "app/automation_steps.h"

#include "app/game_systems.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/automation/scenario_runner.h"
#include "engine/core/world.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/reflect/codec.h"
#include "engine/reflect/registry.h"
#include "engine/render/camera.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/particle_system.h"
#include "engine/scene/content.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_select.h"
#include "game/flow/preferences.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>

namespace game {

namespace {

using Json = nlohmann::json;
using engine::ScenarioRunner;
using engine::StepArgs;

constexpr std::pair<const char*, engine::AdKind> kKinds[] = {{"interstitial", engine::AdKind::Interstitial},
                                                             {"rewarded", engine::AdKind::Rewarded},
                                                             {"banner", engine::AdKind::Banner}};

// A linear search through kKinds. A kind without a row comes out as "?", so a new AdKind needs a
// row before expectAds can report it by name.
const char* kindName(engine::AdKind kind) {
    for (const auto& [name, value] : kKinds)
        if (value == kind) return name;
    return "?";
}

std::string setUpAds(StepArgs& a, engine::AdService& ads) {
    const auto mode = a.text("ads", true);
    // The dereference of mode below relies on this return: text() gives an optional, and only an
    // empty error from check() means it may be read.
    if (std::string e = a.check(); !e.empty()) return e;
    if (*mode == "ready") {
        // The mode is set before initialize(), so initialization already runs under the mode the
        // scenario asked for. The empty and failing branches keep the same order.
        ads.setMode(engine::AdMode::AlwaysReady);
        ads.initialize(true);
        ads.makeReady();
    } else if (*mode == "empty") {
        ads.setMode(engine::AdMode::Empty);
        ads.initialize(true);
    } else if (*mode == "failing") {
        ads.setMode(engine::AdMode::Failing);
        ads.initialize(true);
    } else if (*mode == "close") {
        ads.closeAd(); // the close button of the full-screen ad
    } else if (*mode == "normal") {
        // Only the mode changes here: unlike the three forced modes, this one neither initializes
        // the service nor makes an ad ready.
        ads.setMode(engine::AdMode::Normal);
    } else {
        return "ads: one of ready, empty, failing, normal, close";
    }
    return {};
}

// {"rewarded": "show", "placement": 4}, then {"rewarded": "complete"} (watched to the end: the reward)
// or {"rewarded": "skip"} (closed early: no reward).
std::string rewarded(StepArgs& a, engine::AdService& ads, ScenarioRunner& runner) {
    const auto what = a.text("rewarded", true);
    const auto placement = a.integer("placement");
    if (std::string e = a.check(); !e.empty()) return e;
    if (*what == "show") {
        // The ad is made ready first, so the show does not depend on an earlier "ads": "ready"
        // step. A missing placement becomes 0.
        ads.makeReady(engine::AdKind::Rewarded);
        ads.showRewarded(placement.value_or(0));
        return {};
    }
    if (placement) return "placement: only for show";
    // Both complete and skip act on a video already on screen, so a show step has to come first. A
    // full-screen ad of another kind does not count.
    if (!ads.showing() || ads.showingKind() != engine::AdKind::Rewarded)
        return fmt::format("rewarded: no rewarded video is showing to {}", *what);
    if (*what == "skip") {
        ads.closeAd();
        return {};
    }
    if (*what != "complete") return "rewarded: one of show, complete, skip";
    // Watched to the end: the video closes itself after its length of real time.
    // Counted in doubles (a configured length cannot overflow it) and held to the step's frame budget.
    const double limit = static_cast<double>(ads.config().showDuration) * 60.0 + 10.0;
    // Runs whole frames until the ad closes itself. The limit allows 60 frames per configured
    // second plus 10 spare: a duration of 30 gives 30 * 60 + 10 = 1810 frames. An error from
    // runner.frame() ends the step at once.
    for (double i = 0; i < limit && ads.showing(); ++i)
        if (std::string e = runner.frame("rewarded"); !e.empty()) return e;
    return ads.showing() ? "rewarded: the video did not end" : std::string();
}

// Compares the service's show records, optionally only those of one kind, with the expected list.
// Order and number must match, but an expected entry is checked only for the keys it names:
// {"placement": 4} matches {"kind": "rewarded", "placement": 4, "shown": true}.
std::string expectAds(StepArgs& a, engine::AdService& ads, ScenarioRunner& runner) {
    const Json* expected = a.array("expectAds", true);
    const auto only = a.text("kind");
    if (std::string e = a.check(); !e.empty()) return e;
    Json actual = Json::array();
    for (const engine::AdShowRecord& r : ads.shows())
        if (!only || *only == kindName(r.kind))
            actual.push_back({{"kind", kindName(r.kind)}, {"placement", r.placement}, {"shown", r.shown}});
    // With a different number of entries the loop below does not run at all, which also keeps the
    // shared index i inside both arrays.
    bool same = actual.size() == expected->size();
    for (std::size_t i = 0; same && i < actual.size(); ++i) {
        if (!(*expected)[i].is_object()) return fmt::format("expectAds[{}]: expected an object", i);
        // A key the record does not have counts as a mismatch, so a misspelled key in the scenario
        // fails the step instead of being passed over.
        for (const auto& [key, value] : (*expected)[i].items())
            if (!actual[i].contains(key) || actual[i][key] != value) same = false;
    }
    if (!same)
        return fmt::format("expectAds: expected {}, got {}", ScenarioRunner::excerpt(*expected, 2000),
                           ScenarioRunner::excerpt(actual, 2000));
    runner.emit({{"expectAds", actual}, {"ok", true}});
    return {};
}

// {"gameState": {"CurrentLevel": 2, "selectedCharacter": 1}}: what the selection scene would carry over.
std::string setGameState(StepArgs& a, ScenarioRunner& runner) {
    const Json* state = a.object("gameState", true);
    if (std::string e = a.check(); !e.empty()) return e;
    const engine::RecordInfo& info = engine::recordInfo<GameManager>();
    // Fields are written one by one and the step stops at the first bad one, so values set before
    // it stay in place. A key that is not mentioned keeps its current value.
    for (const auto& [key, value] : state->items()) {
        const engine::FieldInfo* f = info.findField(key);
        void* object = &GameManager::Instance();
        // This value is a static member of LevelSelect rather than a field of the GameManager
        // record. It is therefore looked up with findStatic and read with a null object, since
        // there is no instance to write into.
        if (key == "selectedCharacter") {
            f = runner.world().registry().find("LevelSelect")->findStatic(key);
            object = nullptr;
        }
        if (!f) return fmt::format("gameState.{}: not a field of the game state", key);
        std::vector<engine::DataError> errors;
        engine::ReadContext ctx;
        ctx.errors = &errors;
        // read() reports a value it cannot use through the error list in the context, not through
        // a return value, so the list is new for each key and checked right after.
        f->read(value, object, ctx);
        if (!errors.empty()) return fmt::format("gameState.{}: {}", key, errors.front().message);
    }
    return {};
}

// Goes through the reflection codec instead of building the JSON by hand, so a vector reported
// here has the same form as one the codec writes elsewhere.
Json vec(const engine::Vec3& v) {
    return engine::Codec<engine::Vec3>::write(v);
}

// Registers a reader for one piece of live state of component class T. The runner knows components
// only as Behaviour, so the typed reader is wrapped in one that casts down. The cast is valid only
// because the reader is registered under T's own class name.
template <class T>
void addState(ScenarioRunner& runner, const char* name, std::function<Json(const T&)> read) {
    const engine::ClassInfo* info = runner.world().registry().template of<T>();
    if (!info) return; // a build without that system
    runner.addState(info->name, name,
                    [read](const engine::Behaviour& c) { return read(static_cast<const T&>(c)); });
}

// Offers values that the engine computes while running. Entries are registered by class name and
// state name together, so RigidBody and NavMeshAgent can both have a "velocity".
void addEngineState(ScenarioRunner& runner) {
    using namespace engine;
    addState<RigidBody>(runner, "velocity", [](const RigidBody& b) { return vec(b.velocity()); });
    addState<RigidBody>(runner, "angularVelocity",
                        [](const RigidBody& b) { return vec(b.angularVelocity()); });
    addState<RigidBody>(runner, "isSleeping", [](const RigidBody& b) { return Json(b.isSleeping()); });
    addState<NavMeshAgent>(runner, "destination", [](const NavMeshAgent& n) { return vec(n.destination()); });
    addState<NavMeshAgent>(runner, "isStopped", [](const NavMeshAgent& n) { return Json(n.isStopped()); });
    addState<NavMeshAgent>(runner, "hasPath", [](const NavMeshAgent& n) { return Json(n.hasPath()); });
    addState<NavMeshAgent>(runner, "velocity", [](const NavMeshAgent& n) { return vec(n.velocity()); });
    addState<Animator>(runner, "state",
                       [](const Animator& a) { return Json(std::string(a.currentState())); });
    addState<Animator>(runner, "stateTime", [](const Animator& a) { return Json(a.stateTime()); });
    addState<Animator>(runner, "stateFinished", [](const Animator& a) { return Json(a.stateFinished()); });
    addState<AudioSource>(runner, "isPlaying", [](const AudioSource& s) { return Json(s.isPlaying()); });
    addState<ParticleSystem>(runner, "isPlaying",
                             [](const ParticleSystem& p) { return Json(p.isPlaying()); });
    addState<ParticleSystem>(runner, "particleCount",
                             [](const ParticleSystem& p) { return Json(p.particleCount()); });
    addState<ParticleEmitter>(runner, "particleCount",
                              [](const ParticleEmitter& p) { return Json(p.particleCount()); });
}

} // namespace

// Contacts the runner asks for, delivered in the next physics step right after the ones physics found
// (its system order is just after the physics world's), to both sides as physics would.
class GameSteps::Contacts final : public engine::System {
public:
    // Registers itself with the world on construction and removes itself on destruction, so the
    // world must outlive this object and the object must stay at one address.
    explicit Contacts(engine::World& world) : m_world(world) {
        world.addSystem(*this, engine::order::kScenarioContactsSystem);
    }
    ~Contacts() override { m_world.removeSystem(*this); }

    // Shapes are kept as ids, not pointers, because game code may destroy one between the step
    // that queues the contact and the physics step that delivers it.
    struct Pending {
        engine::ComponentId a, b;
        bool enter = true;
        bool trigger = false;
    };
    void add(const Pending& p) { m_pending.push_back(p); }

    void physicsStep(float) override {
        if (m_pending.empty()) return;
        // m_delivering is empty here, so the swap also empties m_pending. A contact added by a
        // hook during delivery goes into m_pending and waits for the next step, and the vector
        // being walked is not resized.
        m_delivering.swap(m_pending);
        for (const Pending& p : m_delivering) {
            // The casts hold because contactStep, which fills the queue, takes both ids from
            // colliders. resolve() gives null for a shape that is gone.
            auto* a = static_cast<engine::Collider*>(m_world.resolve(p.a));
            auto* b = static_cast<engine::Collider*>(m_world.resolve(p.b));
            if (!a || !b) {
                m_world.log().write("contact: a shape was removed before its contact was delivered");
                continue;
            }
            // Physics reports no contact for a shape switched off, and neither does this.
            if (engine::Collider* off = !a->isActiveAndEnabled()   ? a
                                        : !b->isActiveAndEnabled() ? b
                                                                   : nullptr) {
                m_world.log().write(fmt::format("contact: the {} of {} is off, no contact delivered",
                                                m_world.classOf(*off).name, m_world.pathOf(off->entity())));
                continue;
            }
            deliver(p, *a, *b);
            // Both ids are resolved again, since a hook run for the first side may have destroyed
            // either shape. The second side then hears nothing rather than receiving a dangling
            // pointer.
            if ((a = static_cast<engine::Collider*>(m_world.resolve(p.a))) &&
                (b = static_cast<engine::Collider*>(m_world.resolve(p.b))))
                deliver(p, *b, *a);
        }
        m_delivering.clear();
    }

private:
    // Builds the contact as seen from one side and sends it to that side. There is no real contact
    // geometry, so it is derived from the entity positions: with mine at (2, 0, 0) and theirs at
    // the origin, the point is (1, 0, 0) and the normal (1, 0, 0), pointing towards mine. Two
    // entities at the same position get the up vector, which avoids dividing by zero. A side
    // without a body counts as having no velocity.
    void deliver(const Pending& p, engine::Collider& mine, engine::Collider& theirs) {
        const engine::Entity own = mine.entity();
        const engine::RigidBody* body = mine.attachedRigidbody();
        const engine::Vec3 here = own.transform().position();
        const engine::Vec3 there = theirs.entity().transform().position();
        const engine::Vec3 apart = here - there;
        const float length = glm::length(apart);
        const engine::Vec3 velocity = body ? body->velocity() : engine::Vec3(0.f);
        const engine::RigidBody* other = theirs.attachedRigidbody();
        const engine::Collision collision{&theirs,
                                          theirs.entity(),
                                          theirs.attachedRigidbody(),
                                          &mine,
                                          (here + there) * 0.5f,
                                          length > 0.f ? apart / length : engine::kUp,
                                          velocity - (other ? other->velocity() : engine::Vec3(0.f))};
        const engine::TriggerContact contact{&theirs, theirs.entity(), &mine};
        // Runs the matching hook on the target's components, skipping those switched off. The
        // trigger flag chooses which of the two contact records is passed, and the enter flag
        // chooses between the enter and exit hooks.
        const auto send = [&](engine::Entity target) {
            for (engine::Behaviour* c : target.components()) {
                if (!c->isActiveAndEnabled()) continue;
                using H = engine::ComponentHooks;
                if (p.trigger)
                    p.enter ? c->runHook<&H::onTriggerEnter>(contact)
                            : c->runHook<&H::onTriggerExit>(contact);
                else
                    p.enter ? c->runHook<&H::onCollisionEnter>(collision)
                            : c->runHook<&H::onCollisionExit>(collision);
            }
        };
        send(own);
        // A shape may belong to a body further up, as a hand collider does with a body on the
        // hero, and then the body's entity hears the contact too. The comparison prevents a second
        // delivery when both are the same entity.
        if (body && !(body->entity() == own)) send(body->entity());
    }

    engine::World& m_world;
    std::vector<Pending> m_pending;
    std::vector<Pending> m_delivering;
};

namespace {

// Finds the first collider on the entity, or the first whose class name equals type when one is
// given. On failure it returns null and fills error, which the caller passes on as the step's
// result.
engine::Collider* shapeOf(ScenarioRunner& r, engine::Entity e, const std::optional<std::string>& type,
                          std::string& error) {
    for (engine::Behaviour* c : e.components()) {
        const engine::ClassInfo& info = r.world().classOf(*c);
        const bool isShape = c->family() == engine::typeId<engine::Collider>();
        if (isShape && (!type || info.name == *type)) return static_cast<engine::Collider*>(c);
    }
    error = fmt::format("between: {} has no {}", r.world().pathOf(e), type ? *type : "collision shape");
    return nullptr;
}

// {"contact": "enter", "between": ["/Hero/RightHand", "/Enemy"], "shapes": ["BoxCollider", null]}
std::string contactStep(StepArgs& a, ScenarioRunner& r, GameSteps::Contacts& contacts) {
    // Checks the whole step before anything is queued, so a rejected contact leaves the queue
    // untouched.
    const auto phase = a.text("contact", true);
    const Json* between = a.array("between", true);
    const Json* shapes = a.array("shapes");
    const auto kind = a.text("kind");
    if (std::string e = a.check(); !e.empty()) return e;
    if (*phase == "stay")
        return "contact: components hear enter and exit only (the engine has no stay step), so a stay "
               "reaches no one";
    if (*phase != "enter" && *phase != "exit") return "contact: one of enter, exit";
    if (kind && *kind != "trigger" && *kind != "collision") return "kind: one of trigger, collision";
    if (between->size() != 2 || !(*between)[0].is_string() || !(*between)[1].is_string())
        return "between: expected two entity paths";
    if (shapes && shapes->size() != 2) return "shapes: expected two shape classes (or null)";
    engine::Collider* pair[2] = {};
    for (int i = 0; i < 2; ++i) {
        const std::string path = (*between)[i].get<std::string>();
        const engine::Entity e = r.findAny(path);
        if (!e) return fmt::format("between[{}]: no entity at \"{}\"", i, path);
        std::optional<std::string> type;
        if (shapes && (*shapes)[i].is_string())
            type = (*shapes)[i].get<std::string>();
        else if (shapes && !(*shapes)[i].is_null())
            return fmt::format("shapes[{}]: expected a class name or null", i);
        std::string error;
        pair[i] = shapeOf(r, e, type, error);
        if (!pair[i]) return error;
    }
    if (pair[0] == pair[1]) return "between: a shape does not touch itself";
    // An explicit kind wins. Without one, a single trigger shape is enough to make the contact a
    // trigger contact, for both sides.
    const bool trigger = kind ? *kind == "trigger" : pair[0]->isTrigger || pair[1]->isTrigger;
    // Only queued here: the hooks run in the next physics step, so a scenario has to advance past
    // one before it expects any effect.
    contacts.add({pair[0]->id(), pair[1]->id(), *phase == "enter", trigger});
    return {};
}

// A finger tap on a point of the world where the main camera shows it: down for one frame, then up, as
// a player aims the beam at what they see.
std::string tapOn(StepArgs& a, ScenarioRunner& r) {
    std::string error;
    const engine::Entity target = r.entityAt(a, "tapOn", error);
    const auto offset = a.numbers("offset", 3);
    if (std::string bad = a.check(); !bad.empty()) return bad;
    if (!target) return error;
    engine::Camera* camera = engine::mainCamera(r.world());
    if (!camera) return "tapOn: no main camera";
    engine::Vec3 at = target.transform().position();
    if (offset) at += engine::Vec3((*offset)[0], (*offset)[1], (*offset)[2]);
    // The pixel is computed once, before any frame runs, so the tap does not follow a target that
    // moves during the step.
    const engine::Vec3 pixel = camera->worldToScreenPoint(at);
    const engine::Screen& screen = r.world().services().screen;
    // A depth of zero or less means the point is not in front of the camera. The upper edges are
    // excluded: on a screen 1280 wide, x = 1279.5 is accepted and 1280 is not.
    if (pixel.z <= 0.f || pixel.x < 0.f || pixel.y < 0.f || pixel.x >= float(screen.width) ||
        pixel.y >= float(screen.height))
        return fmt::format("tapOn: {} is not on the screen (pixel {:.0f}, {:.0f}, depth {:.1f})",
                           r.world().pathOf(target), pixel.x, pixel.y, pixel.z);
    engine::Input& input = r.world().services().input;
    const engine::Vec2 point{pixel.x, pixel.y};
    // Pointer and button change together, so code reading either one sees the same press. Each
    // change is followed by one frame, because game code could not notice a press set and cleared
    // between frames. The step therefore advances the world by two frames.
    input.setPointer(point, true);
    input.setButton("Fire1", true);
    r.world().frames(1);
    input.setPointer(point, false);
    input.setButton("Fire1", false);
    r.world().frames(1);
    r.emit({{"tapOn", r.world().pathOf(target)}, {"pixel", {std::round(pixel.x), std::round(pixel.y)}}});
    return {};
}

} // namespace

GameSteps::GameSteps(ScenarioRunner& runner, GameSystems& systems)
    : m_contacts(std::make_unique<Contacts>(runner.world())) {
    // Makes the step for one GuiSystem action, so press, release and click share their lookup and
    // error text. The inner function copies key and act, which are parameters that end with the
    // outer call, and holds systems by reference.
    auto widgetStep = [&systems](const char* key, bool (engine::GuiSystem::*act)(engine::Entity)) {
        return [&systems, key, act](StepArgs& a, ScenarioRunner& r) -> std::string {
            std::string error;
            const engine::Entity widget = r.entityAt(a, key, error);
            if (std::string bad = a.check(); !bad.empty()) return bad;
            if (!widget) return error;
            // The action returns false when the widget did not accept it, and this becomes a step
            // error, so a scenario cannot go on as if the click had landed.
            if ((systems.gui.*act)(widget)) return {};
            return fmt::format("{}: {} did not take the {}", key, r.world().pathOf(widget), key);
        };
    };
    runner.addStep("press", widgetStep("press", &engine::GuiSystem::press));
    runner.addStep("release", widgetStep("release", &engine::GuiSystem::release));
    runner.addStep("click", widgetStep("click", &engine::GuiSystem::click));
    runner.addStep("tapOn", tapOn);
    runner.addStep("gameState", setGameState);
    runner.addStep("ads", [&systems](StepArgs& a, ScenarioRunner&) { return setUpAds(a, systems.ads); });
    runner.addStep("rewarded",
                   [&systems](StepArgs& a, ScenarioRunner& r) { return rewarded(a, systems.ads, r); });
    runner.addStep("expectAds",
                   [&systems](StepArgs& a, ScenarioRunner& r) { return expectAds(a, systems.ads, r); });
    // The step captures the object behind m_contacts, not the pointer member, so it is valid only
    // while this GameSteps exists.
    Contacts& contacts = *m_contacts;
    runner.addStep("contact",
                   [&contacts](StepArgs& a, ScenarioRunner& r) { return contactStep(a, r, contacts); });

    runner.addRecord("gameState", engine::recordInfo<GameManager>(), [] { return &GameManager::Instance(); });
    runner.addGlobal("Preferences.Reset", [] { Preferences::Instance().Reset(); });
    runner.addGlobal("Preferences.Load", [] { Preferences::Instance().Load(); });
    runner.addGlobal("Preferences.Save", [] { Preferences::Instance().Save(); });
    addEngineState(runner);
}

// Defined here, where Contacts is a complete type: the unique_ptr in the header has only a forward
// declaration and could not delete it there.
GameSteps::~GameSteps() = default;

void addLabScenes(engine::Content& content) {
    std::error_code ignored;
    std::vector<std::string> names;
    // With the error code passed in, a missing scenes folder gives an empty range instead of an
    // exception, and no scene is added.
    for (const auto& entry : std::filesystem::directory_iterator(content.root() / "scenes", ignored)) {
        const std::string stem = entry.path().stem().string();
        // A scene already in the list is skipped, so it keeps its index and is not entered twice.
        // A file test_jump.json, for example, becomes the scene "test_jump" with the path
        // "scenes/test_jump.json".
        if (entry.path().extension() == ".json" && stem.starts_with("test_") && !content.sceneIndex(stem))
            names.push_back(stem);
    }
    std::sort(names.begin(), names.end()); // the same indices on every machine
    for (const std::string& name : names)
        content.addScene({name, "scenes/" + name + ".json"});
}

} // namespace game
