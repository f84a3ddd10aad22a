// Ad placements understood by the ad-mediation service, and the scenes the flow moves between.
#pragma once

namespace game {

// Placements travel as plain ints, from a scene's `placement` field or a caller through
// AdInitializer to the service, so renumbering one changes what existing scene data asks for.
inline constexpr int kPlacementMainMenu = 1;
inline constexpr int kPlacementSelection = 2;
inline constexpr int kPlacementFinal = 3;
inline constexpr int kPlacementSuccess = 4;
inline constexpr int kPlacementFailure = 5;
inline constexpr int kPlacementPause = 6;
inline constexpr int kPlacementStore = 7;
inline constexpr int kPlacementGameplay = 8;
inline constexpr int kPlacementMidScene1 = 9;
inline constexpr int kPlacementMidScene2 = 10;
inline constexpr int kPlacementMidScene3 = 11;
inline constexpr int kPlacementAppExit = 12;
inline constexpr int kPlacementLoading1 = 13;
inline constexpr int kPlacementLoading2 = 14;
inline constexpr int kPlacementReward = 15;
// The numbers jump from 15 to 27, so they cannot index a dense table.
inline constexpr int kPlacementDefault = 27;

// A separate numbering from the placements: 1 is both kMainMenuScene and kPlacementMainMenu.
inline constexpr int kStartScene = 0;
inline constexpr int kMainMenuScene = 1;
inline constexpr int kSelectionScene = 2;
inline constexpr int kGameplayScene = 3;

} // namespace game
