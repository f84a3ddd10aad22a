// Turns a soup of world-space triangles into a tiled Detour navigation mesh with Recast, building
// tiles on several threads. Walkable triangles are walkable where their slope allows; obstacle
// triangles only block.
#pragma once

#include "engine/math/math.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class dtNavMesh;

namespace engine {

struct NavBuildSettings {
    float cellSize = 0.3f;
    float cellHeight = 0.2f;
    float agentRadius = 0.5f; // the navmesh keeps this far from walls
    float agentHeight = 2.f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.f; // degrees
    int tileSize = 128;         // cells along a tile's side
    int threads = 0;            // 0: one per hardware thread
};

struct NavBuildReport {
    bool ok = false;
    double seconds = 0.0;
    int tiles = 0; // tiles holding polygons
    int polygons = 0;
    std::size_t meshBytes = 0;      // the navmesh's tile data, kept while it lives
    std::size_t peakBuildBytes = 0; // Recast's working memory at its highest during the build
    bool fromCache = false;         // loaded from the disk cache rather than built
};

struct NavGeometry {
    std::vector<float> vertices; // x, y, z per vertex
    std::vector<int> triangles;  // three vertex indices per triangle
    std::vector<bool> walkable;  // per triangle; false: an obstacle

    void addTriangle(const Vec3& a, const Vec3& b, const Vec3& c, bool isWalkable);
    std::size_t triangleCount() const { return walkable.size(); }
};

struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

NavMeshPtr buildNavMesh(const NavGeometry& geometry, const NavBuildSettings& settings,
                        NavBuildReport& report);

} // namespace engine
