/*
 * Writes a navigation mesh to one file and reads it back: a header, then each tile as a 32-bit
 * size followed by its Detour data. navMeshKey hashes the geometry and settings, navMeshCachePath
 * turns that key into a file name, and the key is repeated in the header for loadNavMesh to
 * compare. Loading checks the header, payload size and checksum before building anything, then
 * adds tiles to a fresh mesh that reaches the caller only when complete. Saving goes through a
 * temporary file and a rename.
 */
#include "engine/navigation/nav_mesh_cache.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace engine {

namespace {

constexpr char kMagic[8] = {'S', 'G', 'N', 'A', 'V', 'M', 'C', '1'};
// Part of both the header and the key, so raising it also changes the name a mesh is cached under.
constexpr std::uint32_t kVersion = 1;
constexpr std::uint64_t kFnvOffset = 1469598103934665603ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// A running hash used for both keys and checksums. Each byte is XORed in before the
// multiplication, so order matters, while feeding data in pieces gives the same result as feeding
// it in one go.
struct Fnv {
    std::uint64_t h = kFnvOffset;
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ p[i]) * kFnvPrime;
    }
    // Hashes the object's raw bytes, so pass only types without padding, whose bytes could differ
    // between equal values.
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
};

// Written field by field (no padding), in the machine's byte order: a cache never leaves the device.
struct Header {
    char magic[8];
    std::uint32_t version;
    std::uint32_t tiles;
    std::uint64_t key;
    float orig[3];
    float tileWidth, tileHeight;
    std::int32_t maxTiles, maxPolys;
    // Counts the size prefixes as well as the tile data.
    std::uint64_t payloadBytes;
    // Covers the payload only; the header fields are checked one by one when loading.
    std::uint64_t checksum;
};

template <class T>
void put(std::vector<unsigned char>& out, const T& v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    out.insert(out.end(), p, p + sizeof v);
}

// Needs at <= in.size(), or the subtraction would wrap round. When too few bytes remain it returns
// false and moves neither at nor v.
template <class T>
bool take(const std::vector<unsigned char>& in, std::size_t& at, T& v) {
    if (in.size() - at < sizeof v) return false;
    std::memcpy(&v, in.data() + at, sizeof v);
    at += sizeof v;
    return true;
}

// The order and types here must match readHeader exactly. The result is 68 bytes, where a raw copy
// of the struct would usually be 72 because of padding before payloadBytes.
std::vector<unsigned char> headerBytes(const Header& h) {
    std::vector<unsigned char> out;
    out.insert(out.end(), h.magic, h.magic + sizeof h.magic);
    put(out, h.version);
    put(out, h.tiles);
    put(out, h.key);
    for (const float f : h.orig)
        put(out, f);
    put(out, h.tileWidth);
    put(out, h.tileHeight);
    put(out, h.maxTiles);
    put(out, h.maxPolys);
    put(out, h.payloadBytes);
    put(out, h.checksum);
    return out;
}

// Stops at the first field that doesn't fit. It only reads: whether the values make sense is for
// loadNavMesh to judge.
bool readHeader(const std::vector<unsigned char>& in, std::size_t& at, Header& h) {
    if (in.size() < sizeof h.magic) return false;
    std::memcpy(h.magic, in.data(), sizeof h.magic);
    at = sizeof h.magic;
    bool ok = take(in, at, h.version) && take(in, at, h.tiles) && take(in, at, h.key);
    for (float& f : h.orig)
        ok = ok && take(in, at, f);
    return ok && take(in, at, h.tileWidth) && take(in, at, h.tileHeight) && take(in, at, h.maxTiles) &&
           take(in, at, h.maxPolys) && take(in, at, h.payloadBytes) && take(in, at, h.checksum);
}

} // namespace

std::uint64_t navMeshKey(const NavGeometry& g, const NavBuildSettings& s) {
    Fnv f;
    f.value(kVersion);
    f.value(static_cast<std::uint32_t>(DT_NAVMESH_VERSION));
    // Each array is preceded by its length, so that data shifted from one array to the next cannot
    // produce the same stream of bytes.
    f.value(g.vertices.size());
    f.bytes(g.vertices.data(), g.vertices.size() * sizeof(float));
    f.value(g.triangles.size());
    f.bytes(g.triangles.data(), g.triangles.size() * sizeof(int));
    for (const bool w : g.walkable)
        f.value(static_cast<unsigned char>(w));
    // Every setting that shapes the mesh; the thread count does not.
    for (const float v :
         {s.cellSize, s.cellHeight, s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope})
        f.value(v);
    f.value(s.tileSize);
    return f.h;
}

std::string navMeshCachePath(const std::string& directory, std::uint64_t key) {
    char name[40];
    // The key is padded to 16 hex digits, so 255 ends in 00ff. The name takes 28 characters and a
    // terminator, which fits the buffer.
    std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(key));
    return (std::filesystem::path(directory) / name).string();
}

// On any result but Loaded, out and report keep what they had. Returning early also frees the
// tiles added so far, since the local mesh owns them.
NavCacheLoad loadNavMesh(const std::string& path, std::uint64_t key, NavMeshPtr& out, NavBuildReport& report,
                         std::string& why) {
    const auto start = std::chrono::steady_clock::now();
    std::ifstream file(path, std::ios::binary);
    if (!file) return NavCacheLoad::Missing;
    const std::vector<unsigned char> in((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
    Header h{};
    std::size_t at = 0;
    if (!readHeader(in, at, h) || std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) {
        why = "not a navigation mesh cache";
        return NavCacheLoad::Damaged;
    }
    if (h.version != kVersion || h.key != key) {
        why = "written for other geometry or another version";
        return NavCacheLoad::Damaged;
    }
    // Catches a file cut short or added to before the checksum is worked out.
    if (in.size() - at != h.payloadBytes) {
        why = "holds " + std::to_string(in.size() - at) + " bytes of tiles, its header says " +
              std::to_string(h.payloadBytes);
        return NavCacheLoad::Damaged;
    }
    Fnv sum;
    sum.bytes(in.data() + at, in.size() - at);
    if (sum.h != h.checksum) {
        why = "checksum does not match";
        return NavCacheLoad::Damaged;
    }
    NavMeshPtr mesh(dtAllocNavMesh());
    dtNavMeshParams params{};
    std::memcpy(params.orig, h.orig, sizeof h.orig);
    params.tileWidth = h.tileWidth;
    params.tileHeight = h.tileHeight;
    params.maxTiles = h.maxTiles;
    params.maxPolys = h.maxPolys;
    // The limits are signed in the file, so zero and negative values are refused before init sees
    // them.
    if (!mesh || h.maxTiles <= 0 || h.maxPolys <= 0 || dtStatusFailed(mesh->init(&params))) {
        why = "its mesh parameters are refused";
        return NavCacheLoad::Damaged;
    }
    NavBuildReport r;
    for (std::uint32_t i = 0; i < h.tiles; ++i) {
        std::uint32_t size = 0;
        // The size must cover at least a tile header, for the copy below, and must not run past
        // the bytes left.
        if (!take(in, at, size) || size < sizeof(dtMeshHeader) || in.size() - at < size) {
            why = "tile " + std::to_string(i) + " is cut short";
            return NavCacheLoad::Damaged;
        }
        // Copied out instead of read in place, because a tile can start at any offset in the
        // buffer and may not be aligned for the struct.
        dtMeshHeader tileHeader;
        std::memcpy(&tileHeader, in.data() + at, sizeof tileHeader);
        if (tileHeader.magic != DT_NAVMESH_MAGIC || tileHeader.version != DT_NAVMESH_VERSION) {
            why = "tile " + std::to_string(i) + " is no navigation tile";
            return NavCacheLoad::Damaged;
        }
        // Must come from Detour's allocator, since the mesh later releases the block with dtFree.
        auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        if (!data) {
            why = "out of memory";
            return NavCacheLoad::Damaged;
        }
        std::memcpy(data, in.data() + at, size);
        at += size;
        // A refused block was not taken over by the mesh, so it is freed here.
        if (dtStatusFailed(mesh->addTile(data, static_cast<int>(size), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            why = "tile " + std::to_string(i) + " is refused by the mesh";
            return NavCacheLoad::Damaged;
        }
        ++r.tiles;
        r.polygons += tileHeader.polyCount;
        r.meshBytes += size;
    }
    // The payload size matched, but the tile count could still stop short of its end; the leftover
    // bytes show that the two disagree.
    if (at != in.size() || r.tiles == 0) {
        why = r.tiles == 0 ? "holds no tiles" : "has bytes past its last tile";
        return NavCacheLoad::Damaged;
    }
    r.meshBytes += static_cast<std::size_t>(params.maxTiles) * sizeof(dtMeshTile);
    r.ok = true;
    r.fromCache = true;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    report = r;
    out = std::move(mesh);
    return NavCacheLoad::Loaded;
}

bool saveNavMesh(const std::string& path, std::uint64_t key, const dtNavMesh& mesh, std::string& why) {
    std::vector<unsigned char> payload;
    std::uint32_t tiles = 0;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        // The mesh has a fixed number of slots, some of which may be empty, so the tiles written
        // are counted instead of taken from getMaxTiles().
        if (!tile || !tile->header || !tile->data || tile->dataSize <= 0) continue;
        put(payload, static_cast<std::uint32_t>(tile->dataSize));
        payload.insert(payload.end(), tile->data, tile->data + tile->dataSize);
        ++tiles;
    }
    const dtNavMeshParams& params = *mesh.getParams();
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.version = kVersion;
    h.tiles = tiles;
    h.key = key;
    // The origin, tile size and limits are stored as the mesh has them, so that loading can
    // initialise an equal mesh before adding tiles.
    std::memcpy(h.orig, params.orig, sizeof h.orig);
    h.tileWidth = params.tileWidth;
    h.tileHeight = params.tileHeight;
    h.maxTiles = params.maxTiles;
    h.maxPolys = params.maxPolys;
    h.payloadBytes = payload.size();
    Fnv sum;
    sum.bytes(payload.data(), payload.size());
    h.checksum = sum.h;

    std::error_code ec;
    const std::filesystem::path target(path);
    // The error code isn't examined here: if the directory is still missing, opening the file
    // below fails and is reported there.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    // Written beside it under a name of its own and renamed over it, so a reader never sees half a
    // file, nor two games starting at once one file of both.
    static std::atomic<unsigned> s_writes{0};
    const auto stamp =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The counter tells apart writes by this process that fall on the same clock tick.
    const std::string partial =
        path + "." + std::to_string(stamp) + "-" + std::to_string(s_writes++) + ".partial";
    {
        // The stream lives in its own block so that the file is closed before it is renamed.
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        const std::vector<unsigned char> head = headerBytes(h);
        file.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
        file.write(reinterpret_cast<const char*>(payload.data()),
                   static_cast<std::streamsize>(payload.size()));
        // Pushes buffered bytes out now, so that a full disk, for example, shows in the stream's
        // state checked next.
        file.flush();
        if (!file) {
            why = "could not write " + partial;
            file.close();
            std::filesystem::remove(partial, ec);
            return false;
        }
    }
    std::filesystem::rename(partial, target, ec);
    if (ec) {
        // The message is taken before remove() reuses ec and overwrites the reason.
        why = "could not rename " + partial + ": " + ec.message();
        std::filesystem::remove(partial, ec);
        return false;
    }
    return true;
}

} // namespace engine
