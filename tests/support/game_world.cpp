/*
 * Builds the game for a test in dependency order: statics, component classes, content, world,
 * services and then the systems that run on that world. Loading, clicking and tapping go through
 * the same world, and problems are reported as test failures. Teardown runs the other way and
 * leaves the statics reset for the next test.
 */
#include "support/game_world.h"

#include "app/automation_steps.h"
#include "app/game_app.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_manager.h"
#include "game/flow/preferences.h"
#include "game/register.h"

#include <gtest/gtest.h>

namespace test {

// A given store is not owned and must outlive this object; with null the preferences stay in
// memory.
GameWorld::GameWorld(engine::PreferenceStore* prefs) {
    game::resetGameStatics();
    game::registerAllComponents(m_registry);
    std::vector<engine::DataError> errors;
    m_content = engine::Content::load(std::string(GAME_SOURCE_DIR) + "/content", errors);
    // Each data error fails the test, but construction goes on so that all of them are reported.
    for (const auto& e : errors)
        ADD_FAILURE() << e.text();
    game::addLabScenes(m_content);
    m_world = std::make_unique<engine::World>(m_registry);
    engine::Services& services = m_world->services();
    services.log = &m_log;
    services.prefs = prefs ? prefs : &m_memoryPrefs;
    game::Preferences::bindStore(*services.prefs);
    m_world->scenes().setContent(&m_content);
    m_systems = std::make_unique<game::GameSystems>(*m_world);
}

GameWorld::~GameWorld() {
    // The systems were built on the world, so they go before it.
    m_systems.reset();
    m_world.reset();
    game::resetGameStatics();
}

// A failed assertion leaves only this function; the calling test runs on unless it checks for
// that.
void GameWorld::load(const std::string& scene) {
    const auto index = m_content.sceneIndex(scene);
    ASSERT_TRUE(index) << "no scene " << scene;
    for (const auto& e : m_world->scenes().loadNow(*index))
        ADD_FAILURE() << e.text();
}

engine::Entity GameWorld::find(const std::string& path) const {
    return m_world->find(path);
}

void GameWorld::click(const std::string& path) {
    const engine::Entity widget = m_world->find(path);
    ASSERT_TRUE(widget) << "no active widget at " << path;
    EXPECT_TRUE(m_systems->gui.click(widget)) << path << " did not take the click";
}

void GameWorld::tapAt(const engine::Vec3& world) {
    const engine::Camera* camera = engine::mainCamera(*m_world);
    ASSERT_NE(camera, nullptr) << "no main camera to tap through";
    // Computed once, so press and release share one screen point even if the camera moves between
    // the two frames.
    const engine::Vec3 screen = camera->worldToScreenPoint(world);
    engine::Input& input = m_world->services().input;
    input.setPointer({screen.x, screen.y}, true);
    input.setButton("Fire1", true);
    m_world->frame();
    input.setButton("Fire1", false);
    input.setPointer({screen.x, screen.y}, false);
    m_world->frame();
}

} // namespace test
