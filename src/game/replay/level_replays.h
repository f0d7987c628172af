// A level list's replay entries: beside each entry of a list (a level tile, a row of the CUSTOM page, the
// DAILY entry), a replay button shown while the list's mode has a best replay of the entry's level, which
// opens it in the race scene's viewer (the race scene is told through the store, then the level is loaded
// as its own button would, but to be watched, not raced), and a verified badge shown while that best was
// re-run and found the same and is the best time the list shows. The best is the one of the board the list
// shows, the board the player races on now (LevelBestTimes::ShownBoard). Looked at as the
// list shows, whenever an entry comes to stand for another level (a page turned, another mode chosen), and
// every half second while it shows, since a new best is written and re-run on a worker and may come after
// the list (a headless run waits for that worker instead). Reads the replays folder and the records; changes
// neither.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "game/keys/level_ref.h"

namespace game::replay {

class LevelReplays : public mud::Component {
public:
  std::string_view TypeName() const override { return "LevelReplays"; }
  void ListOperations(mud::OperationList& ops) override;  // Watch(N): entry N's replay button

  // `mode` for a list that follows the mode chosen on the mode screen (the store's "Mode").
  static constexpr int kChosenMode = -1;
  int mode = 0;            // the list's mode, or kChosenMode
  std::string replaysDir;  // empty: no replays, no entries
  std::vector<mud::ObjectRef> replayButtons;   // element i for entry i
  std::vector<mud::ObjectRef> verifiedBadges;  // element i for entry i
  // The level entry i stands for now, or nothing (an empty row, a level that cannot be raced as it is now).
  // Unset: entry i is the built-in level i + 1.
  std::function<std::optional<LevelRef>(int entry)> levelOf;
  // Loads entry i's level as its own button would (its locks, its loading bar), to be watched; true when
  // the load began.
  std::function<bool(int entry)> open;
  // Headless: as the list shows, the work handed to the game's worker so far (a best written, then re-run)
  // is finished first, so a script sees the same entries however busy the machine is.
  bool waitForWork = false;

  // Entry `entry`'s replay button (from 0): its best replay in the list's mode, in the viewer. Nothing
  // happens when it has none or its level does not load.
  void Watch(int entry);
  // What the list shows for an entry (tests): a replay to watch, and whether it is vouched for.
  bool HasReplay(int entry) const;
  bool IsVerified(int entry) const;
  // The best replay file of entry `entry`'s level in the list's mode, or "" when it has none.
  std::string BestFile(int entry) const;

  // What replays call a level: "3", or "custom:" + the id of a player's own ("custom:my track").
  static std::string ReplayLevelName(const LevelRef& level);

protected:
  void OnEnable() override;
  void Update() override;

private:
  int Mode() const;
  std::optional<LevelRef> LevelOf(int entry) const;
  void ShowEntry(size_t entry);

  // What each entry was last shown for (mode and level), so an entry that comes to stand for another level
  // is looked at again at once.
  struct Shown {
    int mode = -1;
    std::optional<LevelRef> level;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> shown_;
  double nextLookSeconds_ = 0.0;  // unscaled time of the next look for files and verdicts that came since
};

}  // namespace game::replay
