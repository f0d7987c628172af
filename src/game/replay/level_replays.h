// A level list's replay entries: on each level button, a replay button shown while the list's mode has a
// best replay of that level, which opens it in the race scene's viewer (the race scene is told through the
// store, then the level is loaded as its button would), and a verified badge shown while that best was
// re-run and found the same and is the best time the list shows. Read whenever the list is shown, so a new
// best shows on the way back from the race, and looked at again while it shows, since a new best is re-run on a
// worker and its badge may come after the list. Reads the replays folder and the records; changes neither.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace game::replay {

class LevelReplays : public mud::Component {
public:
  std::string_view TypeName() const override { return "LevelReplays"; }
  void ListOperations(mud::OperationList& ops) override;

  int mode = 0;             // the list's mode
  std::string replaysDir;   // empty: no replays, no entries
  std::vector<mud::ObjectRef> replayButtons;   // element i for level i + 1
  std::vector<mud::ObjectRef> verifiedBadges;  // element i for level i + 1
  // Loads a level as the list's own button would (its locks, its loading bar).
  std::function<void(int level)> loadLevel;

  // The replay button of `level`: its best replay in this mode, in the viewer.
  void Watch(int level);
  // What the list shows for `level` (tests): a replay to watch, and whether it is vouched for.
  bool HasReplay(int level) const;
  bool IsVerified(int level) const;

protected:
  void OnEnable() override;
  void Update() override;

private:
  std::string BestFile(int level) const;
  void ShowEntries();

  double nextLookSeconds_ = 0.0;  // unscaled time of the next look for badges that came since
};

}  // namespace game::replay
