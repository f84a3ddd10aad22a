/*
 * Changes scenes and spawns templates in one world. loadScene() and loadSceneAsync() only note a
 * request, which applyPending() carries out, the plain one first; loadNow() acts at once. All of
 * them go through stage(), which reads the new scene beside the running one, and activate(), which
 * swaps the two, so a scene that fails to read leaves the old one running. A spawn likewise reads
 * its template into a staged tree and commits it, while the check methods discard what they
 * staged.
 */
#include "engine/scene/scene_manager.h"

#include "engine/core/world.h"
#include "engine/scene/content.h"
#include "engine/scene/content_limits.h"

#include <fmt/format.h>

namespace engine {

namespace {
// From 0 the progress goes 0.3, 0.6, 0.9, so an asynchronous load can activate on its third frame
// at the earliest.
constexpr float kProgressPerFrame = 0.3f;
constexpr float kProgressBeforeActivation = 0.9f;
} // namespace

SceneManager::SceneManager(World& world) : m_world(world) {}
SceneManager::~SceneManager() = default;

int SceneManager::sceneCount() const {
    return m_content ? static_cast<int>(m_content->scenes().size()) : 0;
}

std::string SceneManager::activeName() const {
    const SceneEntry* s = m_content ? m_content->scene(m_activeIndex) : nullptr;
    return s ? s->name : std::string();
}

bool SceneManager::loadScene(int index) {
    if (!m_content || !m_content->scene(index)) {
        m_world.log().write(fmt::format("Scene {} is not in the build list", index));
        return false;
    }
    // Nothing changes yet, and a second request made before applyPending() runs replaces this one.
    m_pending = index;
    return true;
}

bool SceneManager::loadScene(std::string_view name) {
    const auto index = m_content ? m_content->sceneIndex(name) : std::nullopt;
    if (!index) {
        m_world.log().write(fmt::format("Scene '{}' is not in the build list", name));
        return false;
    }
    m_pending = *index;
    return true;
}

std::shared_ptr<SceneLoad> SceneManager::loadSceneAsync(int index) {
    auto load = std::make_shared<SceneLoad>();
    load->m_index = index;
    if (!m_content || !m_content->scene(index)) {
        m_world.log().write(fmt::format("Scene {} is not in the build list", index));
        // The caller gets a finished, failed handle and never null, and a load already under way
        // is left alone.
        load->m_done = true;
        load->m_failed = true;
        return load;
    }
    // Only one asynchronous load is held at a time. The one being replaced may have staged its
    // entities already, and they have to leave the world with it.
    if (m_async && !m_async->m_done) m_world.discardStaged(m_async->m_staged.roots);
    m_async = load;
    return load;
}

std::vector<DataError> SceneManager::loadNow(int index) {
    std::vector<DataError> errors;
    if (!m_content || !m_content->scene(index)) {
        errors.push_back({"build.json", "/", "scenes", fmt::format("no scene {} in the build list", index)});
        return errors;
    }
    if (auto staged = stage(index, errors)) activate(index, *staged);
    return errors;
}

// Needs content and a valid index, as both are used here without a test. Returns nothing when the
// file or its tree has errors.
std::optional<StagedTree> SceneManager::stage(int index, std::vector<DataError>& errors) {
    const SceneEntry& entry = *m_content->scene(index);
    const auto json = readJsonFile(m_content->root() / entry.file, entry.file, errors);
    if (!json) return std::nullopt;
    SceneReader reader(m_world, m_content);
    StagedTree staged = reader.readScene(*json, entry.file, errors);
    if (!staged.ok) return std::nullopt;
    return staged;
}

void SceneManager::activate(int index, StagedTree& staged) {
    // A key or finger held across the change belongs to the scene it acted on, not to the new one.
    m_world.services().input.consumeHeld();
    std::vector<Entity> roots;
    m_world.roots(roots);
    // Persistent roots are taken off the list and so outlive the change, as are handles that no
    // longer have a record.
    std::erase_if(roots, [this](const Entity& root) {
        const World::EntityRecord* r = m_world.record(root.id());
        return !r || r->persistent;
    });
    m_world.destroyNow(roots, true); // all at once: one pass over the timers for the whole scene
    // Set before the commit and the sceneLoaded() calls, so code run by them already gets the new
    // scene from activeName().
    m_activeIndex = index;
    for (const Entity& e : staged.keep)
        m_world.keepAcrossScenes(e);
    m_world.commitStaged(staged.roots);
    // Systems are told last, when the old scene is gone and the new one's entities are committed.
    for (System* s : m_world.systems())
        s->sceneLoaded(index);
}

void SceneManager::reportErrors(const std::vector<DataError>& errors) {
    for (const DataError& e : errors)
        m_world.log().write(e.text());
}

void SceneManager::applyPending() {
    if (m_pending) {
        // Taken out and cleared first, so a loadScene() made during the activation is kept for the
        // next call instead of being wiped.
        const int index = *m_pending;
        m_pending.reset();
        std::vector<DataError> errors;
        if (auto staged = stage(index, errors))
            activate(index, *staged);
        else
            reportErrors(errors);
    }
    if (m_async && !m_async->m_done) {
        // Held here too: activating removes the old scene, which may hold the last other handle.
        const std::shared_ptr<SceneLoad> keep = m_async;
        SceneLoad& load = *keep;
        // The whole scene is read on the first frame; the later ones only move the progress on.
        if (load.m_framesLoading++ == 0) {
            std::vector<DataError> errors;
            if (auto staged = stage(load.m_index, errors)) {
                load.m_staged = std::move(*staged);
            } else {
                reportErrors(errors);
                load.m_done = true;
                load.m_failed = true;
                return;
            }
        }
        load.m_progress = std::min(kProgressBeforeActivation, load.m_progress + kProgressPerFrame);
        // The load waits at 0.9, fully staged, for as long as its owner withholds activation or
        // the manager holds it.
        if (load.m_progress >= kProgressBeforeActivation && load.allowActivation && !m_holdActivation) {
            activate(load.m_index, load.m_staged);
            load.m_progress = 1.f;
            load.m_done = true;
        }
    }
}

Entity SceneManager::spawn(const TemplateRef& templ, Entity parent) {
    return spawnAt(templ, nullptr, nullptr, parent);
}

void SceneManager::setContent(const Content* content) {
    m_content = content;
    if (!content) return;
    // Builds the scratch for every nesting level ahead of time, so that spawning need not do it. A
    // template has one root, hence room for one. A second call finds the slots there and adds
    // none.
    while (m_spawnScratch.size() < static_cast<std::size_t>(kMaxSpawnDepth)) {
        m_spawnScratch.push_back(std::make_unique<SpawnScratch>(m_world));
        m_spawnScratch.back()->tree.roots.reserve(1);
        m_spawnScratch.back()->tree.keep.reserve(1);
    }
    for (const auto& scratch : m_spawnScratch)
        scratch->reader.setContent(content);
}

Entity SceneManager::spawn(const TemplateRef& templ, const Vec3& position, const Quat& rotation,
                           Entity parent) {
    return spawnAt(templ, &position, &rotation, parent);
}

// A null position or rotation leaves the one the template gives.
Entity SceneManager::spawnAt(const TemplateRef& templ, const Vec3* position, const Quat* rotation,
                             Entity parent) {
    const TemplateEntry* entry = m_content ? m_content->findTemplate(templ.name) : nullptr;
    if (!entry) {
        m_world.log().write(fmt::format("No template named '{}'", templ.name));
        return {};
    }
    // A template whose components spawn it again while being created would recurse until the stack ends.
    if (m_spawnDepth >= kMaxSpawnDepth) {
        m_world.log().write(fmt::format("{}: /{}: template spawned {} deep inside its own spawns; refused",
                                        entry->file, templ.name, m_spawnDepth));
        return {};
    }
    // Restores the depth on each way out, early returns included.
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(++d) {}
        ~Depth() { --depth; }
    } depth(m_spawnDepth);
    // The outermost spawn has depth 1 and uses slot 0; a spawn made during its commit uses slot 1,
    // so it does not overwrite the tree still in use.
    const auto level = static_cast<std::size_t>(m_spawnDepth - 1);
    while (m_spawnScratch.size() <= level)
        m_spawnScratch.push_back(std::make_unique<SpawnScratch>(m_world));
    // The slots are held by pointer, so this reference stays good if a nested spawn makes the
    // vector grow.
    SpawnScratch& scratch = *m_spawnScratch[level];
    scratch.reader.setContent(m_content);
    std::vector<DataError> errors;
    StagedTree& staged = scratch.tree;
    scratch.reader.readTree(entry->root, entry->file, errors, parent, staged);
    if (!staged.ok || staged.roots.empty()) {
        reportErrors(errors);
        return {};
    }
    const Entity e = staged.roots.front();
    // Appended in place: the name's storage, kept from the slot's last entity, usually has the room.
    if (World::EntityRecord* r = m_world.record(e.id())) r->name.append("(Clone)");
    // Placed before the commit, so code the commit runs sees the entity where it will stand.
    Transform t = e.transform();
    if (position) t.setPosition(*position);
    if (rotation) t.setRotation(*rotation);
    m_world.commitStaged(staged.roots);
    // Code run by the commit may have destroyed the entity already; the caller then gets an empty
    // handle.
    return e.valid() ? e : Entity{};
}

std::vector<DataError> SceneManager::checkTemplate(std::string_view name) {
    std::vector<DataError> errors;
    const TemplateEntry* entry = m_content ? m_content->findTemplate(name) : nullptr;
    if (!entry) return {{"templates", "/", "", fmt::format("no template named \"{}\"", name)}};
    SceneReader reader(m_world, m_content);
    StagedTree staged = reader.readTree(entry->root, entry->file, errors);
    // The tree was only staged and never committed, so the check leaves none of its entities in
    // the world.
    m_world.discardStaged(staged.roots);
    return errors;
}

std::vector<DataError> SceneManager::checkScene(int index) {
    std::vector<DataError> errors;
    if (auto staged = stage(index, errors)) m_world.discardStaged(staged->roots);
    return errors;
}

} // namespace engine
