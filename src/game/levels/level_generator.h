// Makes new level files from a seed: a route that loops back beside its start or runs point to point,
// gates, features (hills, ridges, lakes, mud, fords, bridges, ramps), opponents and timings fitted to the
// route, in the look and ground of one of the ten themes (taken from the built-in level of that theme).
// Every figure is worked out in integers and written with fixed decimals, so a seed and candidate give the
// same bytes on every machine. Whether a candidate is raceable is for the loader and the validator to say.
// Plain data: must not depend on the engine, the renderer, physics or the race rules.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/levels/level_data.h"

namespace game::levels {

// One of the ten looks: the built-in level that has it, read and checked, and its theme block as written.
struct ThemeTemplate {
  std::string name;       // "meadow", "desert", ...
  LevelData level;        // the built-in level of this theme
  std::string themeJson;  // its "theme" object, as JSON text
};

// The built-in levels' themes, in level order. Empty, with `error` saying which file, when one cannot be read.
std::vector<ThemeTemplate> LoadThemeTemplates(const std::string& assetsDir, std::string& error);
// The index of the theme called `name`, or -1.
int FindTheme(const std::vector<ThemeTemplate>& themes, std::string_view name);

// Bounds of what the generator writes (docs/levels.md gives them to players).
struct GeneratorRanges {
  static constexpr int kMinTier = 1, kMaxTier = 10;            // how hard: route length, rivals' skill
  static constexpr int kMinRaceM = 900, kMaxRaceM = 3000;      // start to finish, along the outline
  static constexpr int kMinCheckpoints = 3, kMaxCheckpoints = 6;
  static constexpr int kMinOpponents = 3, kMaxOpponents = 5;
  static constexpr int kMinSkillPercent = 25, kMaxSkillPercent = 85;
  static constexpr int kMinTimeToAdd = 5, kMaxTimeToAdd = 9;   // seconds per checkpoint
};

struct GeneratedLevel {
  std::string json;  // the file's bytes; empty when no route could be laid for this candidate
  std::string name;  // "Rusty Gully"
  std::string theme;
  int tier = 1;
  bool loop = false;       // the route comes back round beside its start
  int outlineRaceM = 0;    // start to finish along the control points (the curve is a little longer)
  int checkpoints = 0;
  int opponents = 0;
  int levelTimeSeconds = 0;
};

// The theme and tier a seed asks for; every candidate of the seed keeps them.
int ThemeOfSeed(uint64_t seed, int themeCount);
int TierOfSeed(uint64_t seed);

// Candidate `candidate` (0, 1, ...) of `seed` in theme `themeIndex` (-1: ThemeOfSeed). The same arguments and
// themes give the same bytes.
GeneratedLevel GenerateLevel(const std::vector<ThemeTemplate>& themes, uint64_t seed, int themeIndex, int candidate);

// A file name for a level name: lower case, letters and digits joined by '-' ("Rusty Gully" -> "rusty-gully").
std::string SlugOf(std::string_view name);

}  // namespace game::levels
