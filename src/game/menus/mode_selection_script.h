// The mode selection panel of "Home": three mode buttons with their highlights, each showing its mode's
// level list. Free mode is always open; multiplayer and time-trial open when their store flag is exactly 1,
// otherwise a tap shows the mode lock notice and changes nothing. The chosen mode goes under "Mode" for the
// level lists and the race. The first display of each visit to "Home" selects free mode. Game rules only.
#pragma once
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {

class ModeSelectionScript : public mud::Component {
public:
  std::string_view TypeName() const override { return "ModeSelectionScript"; }
  void ListOperations(mud::OperationList& ops) override;

  mud::Ref<mud::ui::Slider> loadingbar;
  std::vector<mud::ObjectRef> levelSelection;  // the level list panels by mode number
  std::vector<mud::ObjectRef> modeButtons;     // by mode number; child 1 of each is its selection highlight
  float timeToLoad = 1.0f;
  mud::ObjectRef loading;
  mud::ObjectRef previousPanel;
  mud::ObjectRef modeLockPanel;

  void FreeModeButton();
  void MultiPlayerModeButton();
  void TimeTrialModeButton();
  void BackButton();
  void DoLoadingAnimation(mud::Object* gameObjectToActivate);

  // Whether a mode's flag opens it (free mode always): exactly 1, so any other stored value is locked.
  bool IsModeOpen(int mode) const;

protected:
  void Start() override;

private:
  void SelectMode(int mode);
  void Deactivateall();
  void ShowMode(int mode);
};

}  // namespace game
