/*
 * Builds a navigation mesh from the colliders of a small world, then checks path queries, agents
 * walking on the mesh, and the mesh cache on disk. The fixture holds a world with a ground and a
 * wall, and a NavigationWorld attached to it; a test calls build() before it asks for paths or
 * expects agents to walk. Agents are components, moved as the world's frames run, so the tests set
 * a destination, step frames and measure positions. The cache tests damage or block the files that
 * build() writes and read the log for the reason.
 */
#include "engine/navigation/navigation_world.h"
#include "engine/navigation/register.h"
#include "engine/physics/collider.h"
#include "engine/physics/register.h"
#include "engine/physics/rigid_body.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

using namespace engine;

namespace {

// Flat ground 40 x 40 with a wall across the middle: x in -5..5, z in -0.5..0.5.
class Navigation : public ::testing::Test {
protected:
    // The component types are registered before the world is made, and the NavigationWorld is
    // given the finished world. The mesh is not built here, so a test can still add shapes or
    // change the cache folder first.
    void SetUp() override {
        registerPhysicsComponents(t.registry);
        registerNavigationComponents(t.registry);
        t.make();
        nav = std::make_unique<NavigationWorld>(world());
        // Centred on the origin, so the ground ends at 20 on each side.
        world().createEntity("ground").addComponent<PlaneCollider>().size = {40.f, 40.f};
        Entity wall = world().createEntity("wall");
        // The box is 2 high, so a centre at y = 1 stands it on the ground.
        wall.transform().setPosition({0.f, 1.f, 0.f});
        wall.addComponent<BoxCollider>().size = {10.f, 2.f, 1.f};
    }
    void TearDown() override { nav.reset(); }
    World& world() { return *t.world; }

    // Places the entity before the component is added, so the agent starts where the test wants
    // it.
    NavMeshAgent& agentAt(const std::string& name, const Vec3& position) {
        Entity e = world().createEntity(name);
        e.transform().setPosition(position);
        return e.addComponent<NavMeshAgent>();
    }
    // Looks at x and z only and widens the footprint by the margin on each side: with 0.4 it
    // covers |x| < 5.4 and |z| < 0.9.
    static bool insideWall(const Vec3& p, float margin) {
        return std::abs(p.x) < 5.f + margin && std::abs(p.z) < 0.5f + margin;
    }

    // Declared before nav: members are destroyed in reverse, so the NavigationWorld goes before
    // the world it refers to.
    test::TestWorld t;
    std::unique_ptr<NavigationWorld> nav;
};

} // namespace

TEST_F(Navigation, BuildTurnsStaticShapesIntoAMeshAndIgnoresMovingOnes) {
    Entity crate = world().createEntity("crate");
    crate.transform().setPosition({10.f, 0.5f, 10.f});
    crate.addComponent<BoxCollider>();
    // The rigid body is what makes the crate a moving shape; with the collider alone it would be
    // static and leave a hole in the mesh.
    crate.addComponent<RigidBody>();
    const NavBuildReport& report = nav->build();
    ASSERT_TRUE(report.ok);
    EXPECT_GT(report.polygons, 0);
    EXPECT_GT(report.meshBytes, 0u);
    // A loose bound: it shows that working memory was counted at all, not how much a build should
    // take.
    EXPECT_GT(report.peakBuildBytes, report.meshBytes / 4) << "Recast's working memory was counted";
    Vec3 p;
    // Asked for right under the crate. Had it cut a hole, the nearest point would lie at the
    // hole's edge and not within 0.3.
    ASSERT_TRUE(nav->nearestPoint({10.f, 0.f, 10.f}, p));
    EXPECT_NEAR(glm::distance(p, Vec3(10.f, 0.f, 10.f)), 0.f, 0.3f) << "a dynamic body leaves no hole";
    // Asked for in the middle of the wall, so the answer has to come from outside it, with room
    // left for an agent's body.
    ASSERT_TRUE(nav->nearestPoint({0.f, 0.f, 0.f}, p));
    EXPECT_FALSE(insideWall(p, 0.4f)) << "the wall's footprint is not walkable";
}

TEST_F(Navigation, FindPathGoesAroundTheWallOrFails) {
    ASSERT_TRUE(nav->build().ok);
    struct Case {
        Vec3 from, to;
        bool found;
        bool detour; // some corner is past the end of the wall
    };
    // The first line runs through the wall and must bend past x = 5 or x = -5. The second keeps to
    // x = -10, 5 m clear of the wall's end. The third ends at z = 60, where the ground stops at
    // 20.
    const Case cases[] = {
        {{0.f, 0.f, -6.f}, {0.f, 0.f, 6.f}, true, true},
        {{-10.f, 0.f, -6.f}, {-10.f, 0.f, 6.f}, true, false},
        {{0.f, 0.f, -6.f}, {0.f, 0.f, 60.f}, false, false}, // off the mesh
    };
    std::vector<Vec3> path;
    for (const Case& c : cases) {
        EXPECT_EQ(nav->findPath(c.from, c.to, path), c.found);
        if (!c.found) {
            // The vector still holds the two points of the case before, so this shows that a
            // failed search empties it.
            EXPECT_TRUE(path.empty());
            continue;
        }
        ASSERT_GE(path.size(), 2u);
        EXPECT_NEAR(glm::distance(path.back(), c.to), 0.f, 0.2f);
        bool around = false;
        // Looks only at the corners between start and end. Writing i + 1 < size avoids subtracting
        // from an unsigned size.
        for (std::size_t i = 1; i + 1 < path.size(); ++i)
            around |= std::abs(path[i].x) >= 5.f;
        EXPECT_EQ(around, c.detour);
        if (!c.detour) {
            EXPECT_EQ(path.size(), 2u) << "a straight line has no corners between";
        }
    }
}

TEST_F(Navigation, AgentWalksAroundTheObstacleStopsAndResumes) {
    ASSERT_TRUE(nav->build().ok);
    NavMeshAgent& agent = agentAt("walker", {0.f, 0.f, -6.f});
    agent.speed = 4.f;
    agent.stoppingDistance = 0.5f;
    agent.setDestination({0.f, 0.f, 6.f});
    // A handle and not a copy of the position: it reads the entity's current place on each call.
    Transform walker = agent.transform();
    float widest = 0.f;
    for (int i = 0; i < 60; ++i) { // one second: on its way
        world().frame();
        // Half a radius of margin lets the agent brush close to the wall but not cut through it.
        EXPECT_FALSE(insideWall(walker.position(), agent.radius * 0.5f)) << "frame " << i;
        widest = std::max(widest, std::abs(walker.position().x));
    }
    EXPECT_TRUE(agent.hasPath());
    EXPECT_GT(glm::length(agent.velocity()), 1.f);

    agent.stop();
    EXPECT_TRUE(agent.isStopped());
    // Time to brake first; the halted position is only taken once the agent has come to rest.
    world().advanceSeconds(2.0);
    const Vec3 halted = walker.position();
    world().advanceSeconds(1.0);
    EXPECT_LT(glm::distance(walker.position(), halted), 1e-3f);
    EXPECT_GT(agent.remainingDistance(), 1.f) << "the destination is kept";

    agent.resume();
    // At most ten seconds. The way round is some 16 m, about four seconds at speed 4, so the limit
    // only ends the loop for an agent that got stuck.
    for (int i = 0; i < 600 && agent.remainingDistance() > agent.stoppingDistance; ++i) {
        world().frame();
        EXPECT_FALSE(insideWall(walker.position(), agent.radius * 0.5f));
        widest = std::max(widest, std::abs(walker.position().x));
    }
    EXPECT_GT(widest, 5.f) << "went round the end of the wall";
    // The loop ends on the frame the agent crosses the stopping distance, so a little slack is
    // left here; after braking the check below has none.
    EXPECT_LE(glm::distance(walker.position(), Vec3(0.f, 0.f, 6.f)), agent.stoppingDistance + 0.05f);
    EXPECT_FALSE(agent.hasPath());
    world().advanceSeconds(1.0); // brakes
    const Vec3 arrived = walker.position();
    EXPECT_LE(glm::distance(arrived, Vec3(0.f, 0.f, 6.f)), agent.stoppingDistance);
    world().advanceSeconds(1.0);
    EXPECT_LT(glm::distance(walker.position(), arrived), 1e-3f) << "stays once there";
}

TEST_F(Navigation, TimeScaleZeroFreezesAgents) {
    ASSERT_TRUE(nav->build().ok);
    NavMeshAgent& agent = agentAt("walker", {-10.f, 0.f, -6.f});
    agent.setDestination({-10.f, 0.f, 6.f});
    // The agent is already under way when time stops, so the test shows a moving agent being
    // frozen and not one that never started.
    world().advanceSeconds(0.5);
    const Vec3 before = agent.transform().position();
    world().time().setTimeScale(0.f);
    world().frames(60);
    // Compared exactly: with no game time passing, not even a rounding step may creep in.
    EXPECT_EQ(agent.transform().position(), before);
}

TEST_F(Navigation, AgentsPassingHeadOnKeepApart) {
    ASSERT_TRUE(nav->build().ok);
    NavMeshAgent& a = agentAt("a", {-10.f, 0.f, -8.f});
    NavMeshAgent& b = agentAt("b", {-10.f, 0.f, 8.f});
    // Each one's destination is the other's start, so both walk the same line at x = -10 and have
    // to give way.
    a.setDestination({-10.f, 0.f, 8.f});
    b.setDestination({-10.f, 0.f, -8.f});
    float closest = 1e9f;
    for (int i = 0; i < 600; ++i) {
        world().frame();
        closest = std::min(closest, glm::distance(a.transform().position(), b.transform().position()));
    }
    // The distance is between centres, so touching is the sum of the radii; a fifth of that is
    // allowed as squeeze.
    EXPECT_GT(closest, (a.radius + b.radius) * 0.8f);
    EXPECT_LT(glm::distance(a.transform().position(), Vec3(-10.f, 0.f, 8.f)), 0.5f);
    EXPECT_LT(glm::distance(b.transform().position(), Vec3(-10.f, 0.f, -8.f)), 0.5f);
}

// Past the crowd's first capacity (kept small here) every agent still walks, with a focus set so that
// far agents steer with the cheaper avoidance and are moved every second or fourth frame; gathered
// round one point none stands inside another.
TEST_F(Navigation, AgentsPastTheFirstCapacityWalkAndGatherWithoutOverlapping) {
    NavigationSettings settings;
    // With 30 agents to come, a capacity of 8 has to grow while the test runs.
    settings.maxAgents = 8;
    settings.nearAvoidance = 4.f;
    settings.midAvoidance = 8.f;
    settings.fullRateRange = 3.f;
    // The old NavigationWorld goes first. Assigning over it would build the new one before
    // destroying the old, and both would be attached to the same world for a moment.
    nav.reset();
    nav = std::make_unique<NavigationWorld>(world(), settings);
    ASSERT_TRUE(nav->build().ok);
    Entity hero = world().createEntity("hero");
    hero.transform().setPosition({-10.f, 0.f, 12.f});
    // The hero has no agent of its own: it is only the point that distances are measured from.
    nav->setFocus(hero);
    // Pointers are kept while more agents are added, so this relies on components staying at their
    // address.
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 30; ++i) {
        // Ten columns by three rows, 1.6 m apart. Agent 23 is in column 3, row 2: x = -18 + 4.8 =
        // -13.2 and z = -16 + 3.2 = -12.8.
        const float x = -18.f + static_cast<float>(i % 10) * 1.6f,
                    z = -16.f + static_cast<float>(i / 10) * 1.6f;
        NavMeshAgent& a = agentAt("fighter" + std::to_string(i), {x, 0.f, z});
        a.speed = 3.f;
        a.radius = 0.4f;
        a.stoppingDistance = 1.5f;
        agents.push_back(&a);
    }
    std::vector<Vec3> start;
    for (NavMeshAgent* a : agents) {
        a->setDestination(hero.transform().position());
        start.push_back(a->transform().position());
    }
    // The farthest has about 29 m to go, some ten seconds at speed 3; the rest of the time lets
    // the crowd settle.
    world().advanceSeconds(20.0);
    EXPECT_GE(nav->crowdCapacity(), 30);
    float closest = 1e9f;
    for (std::size_t i = 0; i < agents.size(); ++i) {
        const Vec3 p = agents[i]->transform().position();
        EXPECT_GT(glm::distance(p, start[i]), 10.f) << agents[i]->entity().name() << " never moved";
        // Wider than the 1.5 stopping distance, because 30 bodies cannot all stand that close to
        // one point.
        EXPECT_LT(glm::distance(p, hero.transform().position()), 6.f) << agents[i]->entity().name();
        // Starting at i + 1 looks at each pair once and never at an agent against itself.
        for (std::size_t j = i + 1; j < agents.size(); ++j)
            closest = std::min(closest, glm::distance(p, agents[j]->transform().position()));
    }
    // Two radii of 0.4 touch at 0.8; four fifths of that, 0.64, is the least allowed.
    EXPECT_GT(closest, 0.8f * 2.f * 0.4f) << "two agents walked into each other";
}

// An agent far from the focus is moved by the crowd only every few frames, yet it is seen to move
// every frame and keeps the pace of one near the focus.
TEST_F(Navigation, AFarAgentMovesEveryFrameAtTheSamePace) {
    NavigationSettings settings;
    settings.fullRateRange = 2.f;
    settings.nearAvoidance = 2.f;
    settings.midAvoidance = 4.f; // beyond 4 m: every fourth frame
    nav.reset();
    nav = std::make_unique<NavigationWorld>(world(), settings);
    ASSERT_TRUE(nav->build().ok);
    Entity hero = world().createEntity("hero");
    hero.transform().setPosition({-18.f, 0.f, -18.f});
    NavMeshAgent& near = agentAt("near", {-16.f, 0.f, -18.f});
    // 30 m from the hero, far beyond the 4 m band, and it stays there all the way.
    NavMeshAgent& far = agentAt("far", {12.f, 0.f, -18.f});
    near.setDestination({-16.f, 0.f, -6.f});
    far.setDestination({12.f, 0.f, -6.f});
    world().frames(10); // paths found, both under way
    nav->setFocus(hero);
    Vec3 last = far.transform().position();
    int stood = 0;
    for (int i = 0; i < 120; ++i) {
        world().frame();
        const Vec3 now = far.transform().position();
        // Adds one for a frame without movement. An agent shown only where every fourth frame put
        // it would stand in about 90 of the 120.
        stood += glm::distance(now, last) < 1e-4f;
        last = now;
    }
    EXPECT_EQ(stood, 0) << "frames where the far agent did not move";
    // Measured from the start points, so the ten frames before the focus was set count for both
    // alike.
    const float nearWent = glm::distance(near.transform().position(), Vec3(-16.f, 0.f, -18.f));
    const float farWent = glm::distance(far.transform().position(), Vec3(12.f, 0.f, -18.f));
    EXPECT_NEAR(farWent, nearWent, 0.35f) << "the far agent keeps pace";
}

// A standing agent is left out of crowd updates: one walking through where it stands goes round it
// and it stays put.
TEST_F(Navigation, AWalkerGoesRoundAStandingAgentThatStaysPut) {
    ASSERT_TRUE(nav->build().ok);
    Entity hero = world().createEntity("hero");
    hero.transform().setPosition({-10.f, 0.f, 0.f});
    nav->setFocus(hero);
    NavMeshAgent& standing = agentAt("standing", {-10.f, 0.f, -6.f});
    NavMeshAgent& walker = agentAt("walker", {-10.f, 0.f, -12.f});
    // Both agents are placed and at rest before the standing one's position is noted.
    world().frames(30);
    const Vec3 stood = standing.transform().position();
    // The goal lies straight behind the standing agent: from z = -12 to 0 with the other at -6, so
    // a straight walk would run into it.
    walker.setDestination({-10.f, 0.f, 0.f});
    float closest = 1e9f;
    for (int i = 0; i < 360; ++i) {
        world().frame();
        closest =
            std::min(closest, glm::distance(walker.transform().position(), standing.transform().position()));
    }
    EXPECT_GT(closest, (walker.radius + standing.radius) * 0.8f) << "walked into the one standing";
    EXPECT_LT(glm::distance(walker.transform().position(), Vec3(-10.f, 0.f, 0.f)), 0.5f) << "got past it";
    EXPECT_LT(glm::distance(standing.transform().position(), stood), 1e-3f) << "the one standing was moved";
}

// Stopped and sent on again every other frame (as a soldier does when its squad's fire order flips),
// an agent far from the focus, moved only every few frames, still walks.
TEST_F(Navigation, AnAgentStoppedAndSentOnEveryOtherFrameStillWalks) {
    ASSERT_TRUE(nav->build().ok);
    Entity hero = world().createEntity("hero");
    hero.transform().setPosition({18.f, 0.f, 18.f});
    nav->setFocus(hero); // some 30 m off: every fourth frame
    NavMeshAgent& agent = agentAt("soldier", {-10.f, 0.f, -12.f});
    const Vec3 start = agent.transform().position();
    for (int i = 0; i < 240; ++i) {
        // The trap is in the rhythm: stopping on each odd frame and updating on every fourth, the
        // crowd could find the agent stopped each time it looked.
        if (i % 2 == 0) {
            agent.resume();
            agent.setDestination({-10.f, 0.f, -2.f});
        } else {
            agent.stop();
        }
        world().frame();
    }
    // Only 2 of the 10 m are asked for, since the agent is told to stop half of the time.
    EXPECT_GT(glm::distance(agent.transform().position(), start), 2.f) << "it never got going";
}

TEST_F(Navigation, AnAgentOffTheMeshIsLoggedOnceAndPlacedWhenItGetsThere) {
    ASSERT_TRUE(nav->build().ok);
    // Far outside the ground, which ends at 20, so there is no mesh near enough to stand on.
    NavMeshAgent& agent = agentAt("lost", {200.f, 0.f, 200.f});
    world().frames(300);
    int lines = 0;
    // The slash before the name ties the line to this entity's path in the log.
    for (const std::string& line : t.log.lines())
        lines += line.find("/lost: NavMeshAgent: no navigation mesh within") != std::string::npos;
    EXPECT_EQ(lines, 1) << "logged once, not every frame";
    agent.transform().setPosition({-10.f, 0.f, -6.f});
    world().frames(65); // the longest back-off between tries
    // Given only once the agent has had time to be placed on the mesh.
    agent.setDestination({-10.f, 0.f, 6.f});
    world().advanceSeconds(2.0);
    EXPECT_GT(glm::length(agent.velocity()), 1.f) << "placed after its back-off and walking";
}

namespace {

// A scratch folder of the test's own, gone after it.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        path = std::filesystem::temp_directory_path() /
               ("navcache-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run may have left. The folder is not made here: the cache makes
        // it when it writes, or a test does so itself.
        std::filesystem::remove_all(path);
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
};

// The folder must exist, or the iterator throws. The order of entries is unspecified, so callers
// rely only on the count or on there being a single file.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path());
    return out;
}

// Counts lines and not occurrences: a line holding the text twice adds one.
int linesWith(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& line : lines)
        n += line.find(text) != std::string::npos;
    return n;
}

} // namespace

// A mesh loaded from the cache is the mesh that was built: the same polygons, the same path.
TEST_F(Navigation, ACachedMeshLoadsAsTheBuiltOne) {
    ScratchDir dir;
    nav->setCacheDirectory(dir.path.string());
    // A copy, because build() returns a reference and the next build may change what it refers to.
    const NavBuildReport built = nav->build();
    ASSERT_TRUE(built.ok);
    EXPECT_FALSE(built.fromCache);
    ASSERT_EQ(filesIn(dir.path).size(), 1u);
    std::vector<Vec3> builtPath, cachedPath;
    ASSERT_TRUE(nav->findPath({-10.f, 0.f, -6.f}, {10.f, 0.f, 6.f}, builtPath));

    // Nothing in the world has changed, so the key is the same and the file is used.
    const NavBuildReport& cached = nav->build();
    ASSERT_TRUE(cached.ok);
    EXPECT_TRUE(cached.fromCache);
    EXPECT_EQ(cached.polygons, built.polygons);
    EXPECT_EQ(cached.tiles, built.tiles);
    ASSERT_TRUE(nav->findPath({-10.f, 0.f, -6.f}, {10.f, 0.f, 6.f}, cachedPath));
    // Exact equality of the points: the loaded mesh must not differ even by rounding.
    EXPECT_EQ(cachedPath, builtPath);

    // Other geometry is another key: built, not taken from the first file.
    world().createEntity("crate").addComponent<BoxCollider>().size = {2.f, 2.f, 2.f};
    EXPECT_FALSE(nav->build().fromCache);
    // The new mesh gets a file of its own and the first one stays.
    EXPECT_EQ(filesIn(dir.path).size(), 2u);
}

// A damaged file is never trusted: logged, built again and written anew.
TEST_F(Navigation, ADamagedCacheIsLoggedAndBuiltAgain) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* why;
    };
    // Each damage is caught by a different check where it can be. The flipped byte keeps the
    // length, so only the checksum shows it; ten bytes less no longer fit the size of the tiles; a
    // file of the same length full of 'x' fails at its start.
    const std::vector<Case> cases = {
        {"a flipped byte in a tile", [](std::string& b) { b[b.size() / 2] ^= 0x5a; }, "checksum"},
        {"cut short", [](std::string& b) { b.resize(b.size() - 10); }, "bytes of tiles"},
        {"not a cache", [](std::string& b) { b.assign(b.size(), 'x'); }, "not a navigation mesh cache"},
        {"empty", [](std::string& b) { b.clear(); }, "not a navigation mesh cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, since the geometry is the same throughout and a file left by
        // the case before would be loaded.
        ScratchDir dir;
        nav->setCacheDirectory(dir.path.string());
        const int polygons = nav->build().polygons;
        // at() throws if the build wrote no file, which ends the test instead of reading past an
        // empty list.
        const std::filesystem::path file = filesIn(dir.path).at(0);
        std::string bytes;
        {
            // The inner block closes the file before it is opened again for writing.
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        c.damage(bytes);
        // The temporary stream is flushed and closed at the end of this statement, so build()
        // below sees the whole damaged file.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        // From here on the log holds only what the rebuild says, so the counts below can be exact.
        t.log.clear();
        const NavBuildReport& report = nav->build();
        EXPECT_TRUE(report.ok);
        EXPECT_FALSE(report.fromCache);
        EXPECT_EQ(report.polygons, polygons);
        EXPECT_EQ(linesWith(t.log.lines(), "cached navigation mesh not used"), 1);
        EXPECT_EQ(linesWith(t.log.lines(), c.why), 1) << "the line says what did not match";
        EXPECT_TRUE(nav->build().fromCache) << "the rebuilt mesh was written again";
    }
}

TEST_F(Navigation, ACacheThatCannotBeWrittenIsLoggedOnceAndTheMeshStillBuilt) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.path);
    // A plain file where a folder would be needed: nothing can be created beneath it.
    std::ofstream(dir.path / "file") << "in the way";
    nav->setCacheDirectory((dir.path / "file" / "cache").string()); // under a file: cannot be made
    EXPECT_TRUE(nav->build().ok);
    // The second build fails to write in the same way but must not add a second line.
    EXPECT_TRUE(nav->build().ok);
    EXPECT_EQ(linesWith(t.log.lines(), "navigation mesh not cached"), 1);
    Vec3 p;
    // The mesh in memory works without its file.
    EXPECT_TRUE(nav->nearestPoint({-10.f, 0.f, -6.f}, p));
}
