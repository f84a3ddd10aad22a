// Scenes by build index or name, loaded at the end of the frame (blocking) or over a few frames in the
// background (progress stops at 0.9 until activation is allowed); templates spawned as "(Clone)"s.
// A scene with bad data is refused and the current one keeps running.
#pragma once

#include "engine/core/entity.h"
#include "engine/reflect/asset_ref.h"
#include "engine/reflect/read_context.h"
#include "engine/scene/scene_reader.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class World;
class Content;

class SceneLoad {
public:
    float progress() const { return m_progress; }
    bool isDone() const { return m_done; }
    bool failed() const { return m_failed; }
    bool allowActivation = true;
    int sceneIndex() const { return m_index; }

private:
    friend class SceneManager;
    int m_index = -1;
    int m_framesLoading = 0;
    float m_progress = 0.f;
    bool m_done = false;
    bool m_failed = false;
    StagedTree m_staged;
};

class SceneManager {
public:
    explicit SceneManager(World& world);
    ~SceneManager();

    // Also readies a spawn's reader for every nesting level with room for the content's largest
    // template, so no spawn in play, however deep, allocates one.
    void setContent(const Content* content);
    const Content* content() const { return m_content; }

    // Switches at the end of this frame; false when there is no such scene.
    bool loadScene(int index);
    bool loadScene(std::string_view name);
    // Starts a background load; the handle stays valid until the load is done and the next one starts.
    std::shared_ptr<SceneLoad> loadSceneAsync(int index);
    // Loads and activates at once (start-up, tests); the errors, if any, and the old scene stays.
    std::vector<DataError> loadNow(int index);

    // Keeps every background load at its last progress before activation, whatever it allows, until
    // released (the automation runner's look at a loading screen).
    void holdBackgroundActivation(bool hold) { m_holdActivation = hold; }
    bool backgroundActivationHeld() const { return m_holdActivation; }
    const SceneLoad* backgroundLoad() const { return m_async.get(); }

    int activeIndex() const { return m_activeIndex; }
    std::string activeName() const;
    int sceneCount() const;

    // A copy of a template, named after it followed by "(Clone)": at the template's own placement, or at
    // the given one, under `parent` when set. Its creation and enable steps run before this returns.
    Entity spawn(const TemplateRef& templ, Entity parent = {});
    Entity spawn(const TemplateRef& templ, const Vec3& position, const Quat& rotation, Entity parent = {});
    // Checks a template by building it into this world and throwing it away.
    std::vector<DataError> checkTemplate(std::string_view name);
    std::vector<DataError> checkScene(int index);

    // World-driven, at the end of the frame.
    void applyPending();

private:
    std::optional<StagedTree> stage(int index, std::vector<DataError>& errors);
    void activate(int index, StagedTree& staged);
    void reportErrors(const std::vector<DataError>& errors);
    Entity spawnAt(const TemplateRef& templ, const Vec3* position, const Quat* rotation, Entity parent);

    // A spawn's reader and tree, one per nesting level, kept so a warm spawn reuses their storage.
    struct SpawnScratch {
        explicit SpawnScratch(World& world) : reader(world, nullptr) {}
        SceneReader reader;
        StagedTree tree;
    };

    World& m_world;
    const Content* m_content = nullptr;
    int m_spawnDepth = 0; // spawns inside the hooks of a spawn
    std::vector<std::unique_ptr<SpawnScratch>> m_spawnScratch;
    int m_activeIndex = -1;
    std::optional<int> m_pending;
    std::shared_ptr<SceneLoad> m_async;
    bool m_holdActivation = false;
};

} // namespace engine
