// The limits content data is held to, checked when it is read (and so by --check-data): past one, the data is
// refused with an error naming file, entity and field, never truncated or clamped in silence.
#pragma once

#include <cstddef>

namespace engine {

// A scene, template or settings file; larger ones are refused before they are read.
inline constexpr std::size_t kMaxContentFileBytes = 16u << 20;
// A sound, picture or other file an asset entry names.
inline constexpr std::size_t kMaxAssetFileBytes = 64u << 20;
// A clip's length in the asset catalogue, in seconds.
inline constexpr double kMaxClipSeconds = 3600;
// Lists and objects inside one another; scene children count two levels each (object and list).
inline constexpr int kMaxJsonDepth = 100;
// Entities in one scene or template file.
inline constexpr int kMaxEntitiesPerFile = 20000;
// A particle system's capacity, reserved when it is enabled.
inline constexpr int kMaxParticles = 100000;
// A repeating timer's shortest period in data, in seconds: a shorter one would fire many times a frame.
inline constexpr double kMinTimerPeriod = 0.001;
inline constexpr double kMaxTimerPeriod = 86400;
// Templates spawned from within the spawn of another (a template spawning itself stops here).
inline constexpr int kMaxSpawnDepth = 16;
// Error texts: each part of "file: /path: field: message" is cut to this many bytes.
inline constexpr std::size_t kMaxErrorPartBytes = 300;

} // namespace engine
