// Which level a race is on, as its records and replays name it: a built-in level by its number, or one of
// the player's own (a custom file, a day's track) by its id. The two never share a name, so a custom
// level's progress can never land on a built-in level's. Header-only; the standard library only.
#pragma once
#include <string>
#include <utility>

namespace game {

struct LevelRef {
  int number = 0;        // 1.. for a built-in level; 0 for the player's own
  std::string customId;  // the player's own: "my-track", "daily-2025-03-07"

  LevelRef() = default;
  // A built-in level (and what the race's "level" reads, for code that knows only numbers).
  LevelRef(int builtInNumber) : number(builtInNumber) {}  // NOLINT: a level number is a level
  static LevelRef Custom(std::string id) {
    LevelRef r;
    r.customId = std::move(id);
    return r;
  }
  bool IsCustom() const { return !customId.empty(); }
  bool operator==(const LevelRef&) const = default;
};

}  // namespace game
