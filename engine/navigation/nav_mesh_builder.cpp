/*
 * Cuts the bounding box of a triangle soup into square tiles on the x-z plane and builds one
 * Detour mesh from them. buildNavMesh first lists the triangles each tile needs, then lets several
 * threads run buildTile, which takes a tile through Recast's stages to a block of Detour data.
 * Once the threads have joined, the calling thread sizes the mesh from the largest tile and adds
 * the blocks one by one. A tile that fails or has no walkable ground keeps null data and is left
 * out, so one such tile doesn't stop the build.
 */
#include "engine/navigation/nav_mesh_builder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace engine {

// Vertices are not shared: each call appends three, so the second triangle gets indices 3, 4 and
// 5. The three arrays must grow together, because triangleCount() is the length of walkable.
void NavGeometry::addTriangle(const Vec3& a, const Vec3& b, const Vec3& c, bool isWalkable) {
    const int first = static_cast<int>(vertices.size() / 3);
    for (const Vec3& v : {a, b, c})
        vertices.insert(vertices.end(), {v.x, v.y, v.z});
    triangles.insert(triangles.end(), {first, first + 1, first + 2});
    walkable.push_back(isWalkable);
}

void NavMeshDeleter::operator()(dtNavMesh* mesh) const {
    dtFreeNavMesh(mesh);
}

namespace {

constexpr unsigned short kWalkFlag = 1;
constexpr int kMaxVertsPerPoly = 6;

// Recast's working memory, counted through its allocator hook while a build runs.
std::atomic<std::size_t> g_liveBytes{0};
// Raised by countingAlloc and never lowered by countingFree, so it holds the high-water mark until
// the next build resets it.
std::atomic<std::size_t> g_peakBytes{0};
// Room in front of each block for its size. Using the strictest fundamental alignment keeps the
// pointer handed to Recast as well aligned as malloc's own.
constexpr std::size_t kHeader = alignof(std::max_align_t);

// Stores the requested size ahead of the block so that countingFree can subtract the same amount.
// Only requested bytes are counted, not the header.
void* countingAlloc(std::size_t size, rcAllocHint) {
    auto* block = static_cast<std::byte*>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    *reinterpret_cast<std::size_t*>(block) = size;
    const std::size_t now = g_liveBytes.fetch_add(size) + size;
    std::size_t peak = g_peakBytes.load();
    // Threads may race to raise the peak. A failed exchange reloads peak, so the loop ends once
    // this total is stored or another thread has stored one at least as high.
    while (now > peak && !g_peakBytes.compare_exchange_weak(peak, now)) {
    }
    return block + kHeader;
}

// Takes only pointers from countingAlloc: it steps back over the header to find the size and the
// address malloc returned.
void countingFree(void* ptr) {
    if (!ptr) return;
    std::byte* block = static_cast<std::byte*>(ptr) - kHeader;
    g_liveBytes.fetch_sub(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

struct RecastFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RcPtr = std::unique_ptr<T, RecastFree>;

// One square of the grid; y counts along world z. From buildTile until the mesh accepts it, data
// is a Detour allocation that buildNavMesh must hand over or free.
struct Tile {
    int x = 0, y = 0;
    std::vector<int> triangles; // indices into the geometry's triangle list
    unsigned char* data = nullptr;
    int size = 0;
    int polygons = 0;
};

struct Grid {
    float bmin[3]{};
    float bmax[3]{};
    float tileWorld = 0.f;
    int width = 0, height = 0;
};

// Converts world units to whole cells, rounding height and radius up and climb down so the agent
// is never given more room than it has. With the default settings, height is 2 / 0.2 = 10 cells,
// climb 0.4 / 0.2 = 2 and radius 0.5 / 0.3 rounded up to 2.
rcConfig makeConfig(const NavBuildSettings& s) {
    rcConfig c{};
    c.cs = s.cellSize;
    c.ch = s.cellHeight;
    c.walkableSlopeAngle = s.agentMaxSlope;
    c.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / c.ch));
    c.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / c.ch));
    c.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / c.cs));
    c.maxEdgeLen = static_cast<int>(12.f / c.cs);
    c.maxSimplificationError = 1.3f;
    c.minRegionArea = 8 * 8;
    c.mergeRegionArea = 20 * 20;
    c.maxVertsPerPoly = kMaxVertsPerPoly;
    c.tileSize = s.tileSize;
    // The border must be wider than the radius, so that erosion at the edge of the rasterised area
    // stays outside the tile itself. With a radius of 2 it is 5 cells, and a 128-cell tile is
    // rasterised 138 cells wide.
    c.borderSize = c.walkableRadius + 3;
    c.width = c.tileSize + 2 * c.borderSize;
    c.height = c.width;
    c.detailSampleDist = c.cs * 6.f;
    c.detailSampleMaxError = c.ch;
    return c;
}

// Compares the normal's upright share with the cosine of the steepest slope: at a 45 degree limit
// (0.707), a 30 degree slope gives 0.866 and passes. A triangle without area has a zero-length
// normal and is refused before the division.
bool slopeWalkable(const float* v, const int* tri, float cosSlope) {
    const Vec3 a(v[tri[0] * 3], v[tri[0] * 3 + 1], v[tri[0] * 3 + 2]);
    const Vec3 b(v[tri[1] * 3], v[tri[1] * 3 + 1], v[tri[1] * 3 + 2]);
    const Vec3 c(v[tri[2] * 3], v[tri[2] * 3 + 1], v[tri[2] * 3 + 2]);
    const Vec3 n = glm::cross(b - a, c - a);
    const float length = glm::length(n);
    // Either winding: ground is walkable from above whichever way its triangles turn.
    return length > 0.f && std::abs(n.y) / length >= cosSlope;
}

// Runs on several threads at once: it reads the shared geometry and writes only its own tile. Any
// early return leaves tile.data null, and the RcPtr locals free Recast's memory on every path.
void buildTile(rcContext& ctx, const NavGeometry& g, const Grid& grid, const NavBuildSettings& s,
               Tile& tile) {
    rcConfig cfg = makeConfig(s);
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    // The box reaches one border past the tile on each side, so neighbouring tiles see the same
    // ground along their common edge and their polygons can meet there.
    cfg.bmin[0] = grid.bmin[0] + static_cast<float>(tile.x) * grid.tileWorld - border;
    cfg.bmin[1] = grid.bmin[1];
    cfg.bmin[2] = grid.bmin[2] + static_cast<float>(tile.y) * grid.tileWorld - border;
    cfg.bmax[0] = grid.bmin[0] + static_cast<float>(tile.x + 1) * grid.tileWorld + border;
    cfg.bmax[1] = grid.bmax[1];
    cfg.bmax[2] = grid.bmin[2] + static_cast<float>(tile.y + 1) * grid.tileWorld + border;

    RcPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return;
    // Walkable triangles go in before obstacles, so a building standing on the ground keeps its
    // unwalkable top where the two merge.
    const float cosSlope = std::cos(glm::radians(cfg.walkableSlopeAngle));
    std::vector<int> indices;
    std::vector<unsigned char> areas;
    for (const bool walkablePass : {true, false}) {
        indices.clear();
        areas.clear();
        for (const int t : tile.triangles) {
            if (g.walkable[static_cast<std::size_t>(t)] != walkablePass) continue;
            const int* tri = &g.triangles[static_cast<std::size_t>(t) * 3];
            indices.insert(indices.end(), tri, tri + 3);
            // Obstacles, and ground that is too steep, are still rasterised but with the null
            // area, so they block without becoming walkable.
            const bool ok = walkablePass && slopeWalkable(g.vertices.data(), tri, cosSlope);
            areas.push_back(ok ? RC_WALKABLE_AREA : RC_NULL_AREA);
        }
        if (areas.empty()) continue;
        rcRasterizeTriangles(&ctx, g.vertices.data(), static_cast<int>(g.vertices.size() / 3), indices.data(),
                             areas.data(), static_cast<int>(areas.size()), *solid, cfg.walkableClimb);
    }
    // The filters run in this order on purpose: the first may make low obstacles such as kerbs
    // walkable, and the next two then take away ledges and places too low to stand in.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) return;
    solid.reset();
    // Shrinks the walkable area by the agent's radius before regions are formed, so that a path
    // can treat the agent as a point.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return;
    if (!rcBuildDistanceField(&ctx, *chf)) return;
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return;
    RcPtr<rcContourSet> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return;
    if (contours->nconts == 0) return;
    RcPtr<rcPolyMesh> poly(rcAllocPolyMesh());
    if (!poly || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *poly)) return;
    RcPtr<rcPolyMeshDetail> detail(rcAllocPolyMeshDetail());
    if (!detail ||
        !rcBuildPolyMeshDetail(&ctx, *poly, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *detail))
        return;
    // The compact heightfield had to live until here, since the detail mesh samples its heights.
    chf.reset();
    contours.reset();
    if (poly->npolys == 0) return;
    // Queries select polygons by flag, and one whose flags are zero matches no filter, so walkable
    // polygons need a bit set here.
    for (int i = 0; i < poly->npolys; ++i)
        poly->flags[i] = poly->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams p{};
    p.verts = poly->verts;
    p.vertCount = poly->nverts;
    p.polys = poly->polys;
    p.polyAreas = poly->areas;
    p.polyFlags = poly->flags;
    p.polyCount = poly->npolys;
    p.nvp = poly->nvp;
    p.detailMeshes = detail->meshes;
    p.detailVerts = detail->verts;
    p.detailVertsCount = detail->nverts;
    p.detailTris = detail->tris;
    p.detailTriCount = detail->ntris;
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentMaxClimb;
    p.tileX = tile.x;
    p.tileY = tile.y;
    p.tileLayer = 0;
    // These bounds come from the polygon mesh rather than cfg: Recast has already taken the border
    // off them, and the polygon vertices are relative to them.
    rcVcopy(p.bmin, poly->bmin);
    rcVcopy(p.bmax, poly->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    if (dtCreateNavMeshData(&p, &tile.data, &tile.size)) tile.polygons = poly->npolys;
}

// Smallest number of bits that can number count things: 1 gives 0, 5 gives 3 and 8 gives 3.
int bitsFor(int count) {
    int bits = 0;
    while ((1 << bits) < count)
        ++bits;
    return bits;
}

} // namespace

NavMeshPtr buildNavMesh(const NavGeometry& g, const NavBuildSettings& s, NavBuildReport& report) {
    const auto start = std::chrono::steady_clock::now();
    // Cleared first, so each early return leaves ok false.
    report = {};
    if (g.triangleCount() == 0) return nullptr;

    Grid grid;
    rcCalcBounds(g.vertices.data(), static_cast<int>(g.vertices.size() / 3), grid.bmin, grid.bmax);
    grid.tileWorld = static_cast<float>(s.tileSize) * s.cellSize;
    // At least one tile, even where the geometry has no extent along an axis. With default
    // settings a tile is 38.4 units wide, so 100 units need 3 tiles.
    grid.width = std::max(1, static_cast<int>(std::ceil((grid.bmax[0] - grid.bmin[0]) / grid.tileWorld)));
    grid.height = std::max(1, static_cast<int>(std::ceil((grid.bmax[2] - grid.bmin[2]) / grid.tileWorld)));

    // Each triangle goes to every tile its footprint (plus the tile border) touches.
    std::vector<Tile> tiles(static_cast<std::size_t>(grid.width * grid.height));
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x) {
            tiles[static_cast<std::size_t>(y * grid.width + x)].x = x;
            tiles[static_cast<std::size_t>(y * grid.width + x)].y = y;
        }
    const rcConfig cfg = makeConfig(s);
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    // Clamped because adding the border can reach outside the grid: at its low edge the floor
    // gives -1, which becomes tile 0.
    const auto tileOf = [&](float v, int axis, int count) {
        return std::clamp(static_cast<int>(std::floor((v - grid.bmin[axis]) / grid.tileWorld)), 0, count - 1);
    };
    for (std::size_t t = 0; t < g.triangleCount(); ++t) {
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (int k = 0; k < 3; ++k) {
            const float* v = &g.vertices[static_cast<std::size_t>(g.triangles[t * 3 + k]) * 3];
            lo[0] = std::min(lo[0], v[0]);
            hi[0] = std::max(hi[0], v[0]);
            lo[1] = std::min(lo[1], v[2]);
            hi[1] = std::max(hi[1], v[2]);
        }
        // Widening by the border lists a triangle in neighbours that only rasterise it in their
        // margin. With tiles of 38.4, a border of 1.5 and the grid starting at 0, one ending at x
        // = 37.5 reaches 39 and so goes to tile 1 as well.
        const int x0 = tileOf(lo[0] - border, 0, grid.width), x1 = tileOf(hi[0] + border, 0, grid.width);
        const int y0 = tileOf(lo[1] - border, 2, grid.height), y1 = tileOf(hi[1] + border, 2, grid.height);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                tiles[static_cast<std::size_t>(y * grid.width + x)].triangles.push_back(static_cast<int>(t));
    }

    g_liveBytes = 0;
    g_peakBytes = 0;
    // The hook is global to Recast, so it is set before any thread starts and taken out only after
    // all have joined. By then buildTile has released its blocks; the default free could not
    // handle one with our header.
    rcAllocSetCustom(countingAlloc, countingFree);
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        rcContext ctx(false);
        // The atomic counter gives each tile index to one thread only, so tiles need no lock, and
        // a thread with quick tiles simply takes more.
        for (std::size_t i = next++; i < tiles.size(); i = next++)
            buildTile(ctx, g, grid, s, tiles[i]);
    };
    const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const unsigned threads = std::min<unsigned>(s.threads > 0 ? static_cast<unsigned>(s.threads) : hardware,
                                                static_cast<unsigned>(tiles.size()));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread does a share of the work itself.
    for (unsigned i = 1; i < threads; ++i)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    rcAllocSetCustom(nullptr, nullptr);
    report.peakBuildBytes = g_peakBytes;

    int maxPolys = 1;
    for (const Tile& t : tiles)
        maxPolys = std::max(maxPolys, t.polygons);
    // Detour packs tile and polygon numbers into one reference, so both limits become powers of
    // two: 9 tiles take 4 bits and make 16 slots.
    const int tileBits = bitsFor(static_cast<int>(tiles.size()));
    const int polyBits = bitsFor(maxPolys);
    NavMeshPtr mesh(dtAllocNavMesh());
    dtNavMeshParams params{};
    rcVcopy(params.orig, grid.bmin);
    params.tileWidth = grid.tileWorld;
    params.tileHeight = grid.tileWorld;
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << polyBits;
    const bool fits = tileBits + polyBits <= 22; // poly refs are 32 bits, at least 10 of them the salt
    if (!mesh || !fits || dtStatusFailed(mesh->init(&params))) {
        // No tile belongs to a mesh yet, so all their data is freed here; dtFree ignores null.
        for (Tile& t : tiles)
            dtFree(t.data);
        return nullptr;
    }
    for (Tile& t : tiles) {
        if (!t.data) continue;
        // With DT_TILE_FREE_DATA the mesh owns the block once it accepts it. After a refusal it is
        // still ours to free.
        if (dtStatusFailed(mesh->addTile(t.data, t.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(t.data);
            continue;
        }
        ++report.tiles;
        report.polygons += t.polygons;
        report.meshBytes += static_cast<std::size_t>(t.size);
    }
    // Adds the tile table the mesh allocates for all its slots, used or not.
    report.meshBytes += static_cast<std::size_t>(params.maxTiles) * sizeof(dtMeshTile);
    report.ok = report.tiles > 0;
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return report.ok ? std::move(mesh) : nullptr;
}

} // namespace engine
