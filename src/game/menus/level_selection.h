// The three level lists of "Home", one design: LevelSelection (free mode), MultiPlayerLevelSelectionScript
// and TimeTrialLevelSelectionScript differ only in their row of LevelListFamily (the mode, its unlock count
// key and which log line each writes). A list shows one button per level; level N is open when N is not
// above the mode's unlock count. Choosing a level records it under "level"; an open level then loads
// "Level N" behind the loading bar, a locked one shows the lock notice. Game rules only.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "game/keys/store_keys.h"

namespace game {

// What sets one member of the family apart.
struct LevelListFamily {
  std::string_view className;
  int mode;                      // the mode the list serves (0 free, 1 multiplayer, 2 time trial)
  std::string_view unlockKey;    // the mode's unlock count
  bool logsLockedInSelectlevel;  // free mode: Selectlevel logs a locked level's number
  bool logsParsedInLoadLevel;    // time trial: LoadLevel logs every number it parses
};

inline constexpr LevelListFamily kFreeModeList{"LevelSelection", keys::kModeFree, keys::kUnlockedSingleLevel, true, false};
inline constexpr LevelListFamily kMultiPlayerList{"MultiPlayerLevelSelectionScript", keys::kModeMultiPlayer,
                                                  keys::kUnlockedMultiLevel, false, false};
inline constexpr LevelListFamily kTimeTrialList{"TimeTrialLevelSelectionScript", keys::kModeTimeTrial,
                                                keys::kUnlockedTimeLevel, false, true};

class LevelListController : public mud::Component {
public:
  explicit LevelListController(const LevelListFamily& family) : family_(family) {}
  std::string_view TypeName() const override { return family_.className; }
  void ListOperations(mud::OperationList& ops) override;
  const LevelListFamily& family() const { return family_; }

  std::vector<mud::ObjectRef> levelButton;  // element i is level i + 1; child 1 of each is its lock mark
  mud::ObjectRef loading;
  mud::Ref<mud::ui::Slider> loadingbar;
  mud::Ref<mud::ui::Text> loadingPercentageText;
  int levelNum = 1;        // the chosen level, counted from 1
  int unlockLevelNum = 0;  // the mode's unlock count as read when the panel was last shown (or raised since)
  mud::ObjectRef lockLevelPanel;
  mud::ObjectRef previousPanel;
  float timeToLoad = 1.0f;

  // levelName is the level number in decimal. Anything else, or a number with no level button, logs a
  // line and changes nothing.
  void LoadLevel(const std::string& levelName);
  // Loads `level` as LoadLevel does (the lock, the loading bar) to watch a replay of it: no race is chosen,
  // so "level" is left as it was and the list sends no design event. True when the load began.
  bool LoadLevelToWatch(int level);
  void Selectlevel();
  void NextButtonFunction();
  void OkButtonClick();
  void BackButton();
  void DoLoadingAnimation(mud::Object* gameObjectToActivate);
  void Unlocklevelbutton();
  void OpenURL(const std::string& url);

  // The lock test: a level is locked only when the count is strictly below its number.
  static bool IsLocked(int level, int unlockCount) { return unlockCount < level; }

protected:
  void OnEnable() override;

private:
  void unlockLevels(int num);
  // Loads the chosen level unless it is locked (then the lock notice shows); true when the load began.
  // `toRace`: the player chose it to race, which the list reports as a design event.
  bool Open(bool toRace);
  mud::Routine Wait(bool toRace);

  const LevelListFamily& family_;
};

class LevelSelection : public LevelListController {
public:
  LevelSelection() : LevelListController(kFreeModeList) {}
};
class MultiPlayerLevelSelectionScript : public LevelListController {
public:
  MultiPlayerLevelSelectionScript() : LevelListController(kMultiPlayerList) {}
};
class TimeTrialLevelSelectionScript : public LevelListController {
public:
  TimeTrialLevelSelectionScript() : LevelListController(kTimeTrialList) {}
};

}  // namespace game
