// The scene catalogue as the game rules address it: the boot and splash scenes by build index, the menu
// scene and the race scenes by name. Defined once here so no rule spells a scene name by hand.
// Header-only; needs nothing beyond the standard library.
#pragma once
#include <string>
#include <string_view>

namespace game::scene_names {

// Loaded by the engine at program start: the ad service and the consent flow.
inline constexpr int kBootBuildIndex = 0;
// Loaded by the consent flow once the terms of service are settled.
inline constexpr int kSplashBuildIndex = 1;
// The menu scene: main menu, garage, mode selection and the level lists.
inline constexpr std::string_view kHome = "Home";
// Race scenes are "Level " + N, one blank, N in decimal from 1 to kNumberOfLevels.
inline constexpr std::string_view kLevelPrefix = "Level ";
inline constexpr int kNumberOfLevels = 10;

inline std::string LevelSceneName(int level) { return std::string(kLevelPrefix) + std::to_string(level); }

// A player's own level, a file in levels/ of the data directory, is "Custom " + the file's name without
// ".json" ("Custom my-track"); the day's generated track is "Daily".
inline constexpr std::string_view kCustomPrefix = "Custom ";
inline constexpr std::string_view kDaily = "Daily";
inline std::string CustomSceneName(std::string_view id) { return std::string(kCustomPrefix) + std::string(id); }

}  // namespace game::scene_names
