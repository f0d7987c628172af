// The one reader of level files (assets/levels/levelNN.json): parses, checks every field and resolves places
// given by distance along the route into positions and headings. Every message names the file and the field
// ("level03.json: checkpoints[2].timeToAdd: must be 0 or more"). JSON stays inside level_loader.cpp.
// Must not depend on the engine, the renderer, physics or the race rules.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/levels/level_data.h"

namespace game::levels {

// Far above any level file (the largest is a few kilobytes); a bigger one is refused unread.
inline constexpr size_t kMaxLevelFileBytes = 1u << 20;

struct LevelLoadResult {
  std::optional<LevelData> level;    // set only when there are no errors
  std::vector<std::string> errors;   // "FILE: FIELD: what is wrong"
  bool ok() const { return level.has_value() && errors.empty(); }
  std::string ErrorText() const;     // all errors, one per line
};

// "level07.json" for 7.
std::string LevelFileName(int levelNumber);
// <assetsDir>/levels/levelNN.json
std::string LevelFilePath(const std::string& assetsDir, int levelNumber);

// Reads and checks one level file. `fileName` in messages is the file's own name, not the whole path.
LevelLoadResult LoadLevelFile(const std::string& path);
LevelLoadResult ParseLevel(std::string_view jsonText, const std::string& fileName);

}  // namespace game::levels
