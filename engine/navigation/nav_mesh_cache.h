// A built navigation mesh kept on disk, keyed by a hash of the geometry and build settings it came
// from, so a level whose static shapes have not changed loads its mesh instead of building it. A file
// is trusted only when its header, sizes, key and checksum all match.
#pragma once

#include "engine/navigation/nav_mesh_builder.h"

#include <cstdint>
#include <string>

namespace engine {

std::uint64_t navMeshKey(const NavGeometry& geometry, const NavBuildSettings& settings);

// The file a mesh of that key is cached in, inside `directory`.
std::string navMeshCachePath(const std::string& directory, std::uint64_t key);

enum class NavCacheLoad : std::uint8_t { Loaded, Missing, Damaged };

// Loaded: `out` holds the mesh and `report` its figures. Damaged: `why` says what did not match.
NavCacheLoad loadNavMesh(const std::string& path, std::uint64_t key, NavMeshPtr& out, NavBuildReport& report,
                         std::string& why);

// False with `why` when the file could not be written whole (a partly written file is removed).
bool saveNavMesh(const std::string& path, std::uint64_t key, const dtNavMesh& mesh, std::string& why);

} // namespace engine
