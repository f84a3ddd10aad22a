// Where every class and system runs within a step, engine, kits and game alike, in one place: a class
// that must run before or after others takes a name from here instead of a number of its own. Lower runs
// first; classes of one order run by class name, systems of one order by when they were added.
// The steps themselves, and which systems run in each, are listed at the top of world.h.
#pragma once

namespace engine::order {

// --- component classes (ClassRegistry::add) --------------------------------------------------------
// The hero is spawned before anything else wakes and looks for it (SpawnPrefabs).
inline constexpr int kSpawners = -200;
// Touch controls read this frame's pointers before the controllers read the axes (TouchAxes, TouchButton).
inline constexpr int kInput = -100;
// An open dialog takes the back key before the scene under it (BackKeyButton).
inline constexpr int kBackKey = -50;
// Everything else: controllers, AI, the level manager, the engine's own components.
inline constexpr int kDefault = 0;
// Followers of a skeleton's bones, after every animator has posed its frame (BoneFollower).
inline constexpr int kAfterPosing = 100;
// Effects on a camera, after its follower placed it in the late tick (CameraShake).
inline constexpr int kCameraEffects = 150;
// Views of the world drawn from where things ended up, after everything that moves in the late tick
// (MinimapView).
inline constexpr int kAfterMovement = 200;

// --- systems (World::addSystem) --------------------------------------------------------------------
inline constexpr int kPhysicsSystem = 0;
// The runner's contacts, delivered right after the ones physics found.
inline constexpr int kScenarioContactsSystem = 5;
// Agents move where this frame's ticks sent them.
inline constexpr int kNavigationSystem = 10;
inline constexpr int kAudioSystem = 20;
// The pointer reaches the UI after the agents moved.
inline constexpr int kGuiSystem = 30;
// The ad banner and shows cover the GUI.
inline constexpr int kAdSystem = 40;
// Whatever draws over everything (the scenario view).
inline constexpr int kOverlaySystem = 100;

} // namespace engine::order
