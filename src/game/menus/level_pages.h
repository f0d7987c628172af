// The tabs of the mode screen's level card: the mode's level list, the player's own levels or the day's
// track, with the chosen page kept over a mode's list. Depends on the engine core and the store's keys.
#pragma once
#include <array>

#include "engine/core/engine.h"
#include "game/menus/home_screens.h"

namespace game {

// The tabs of the mode screen's level card: the mode's level list, the player's own levels or the day's
// track. The chosen page stays through mode changes (a mode button shows its list; this puts the chosen
// page back over it in the same frame) and for the rest of the visit.
class LevelPages : public mud::Component {
public:
  std::string_view TypeName() const override { return "LevelPages"; }
  void ListOperations(mud::OperationList& ops) override;  // ShowLevels, ShowCustom, ShowDaily: the tabs
  enum class Page { Levels = 0, Custom = 1, Daily = 2 };
  Page page = Page::Levels;
  std::array<mud::ObjectRef, kModeCount> lists;  // the level lists by mode
  mud::ObjectRef custom, daily;
  std::array<mud::ObjectRef, 3> tabHighlights;   // by page

  void Show(Page chosen);

protected:
  void OnEnable() override;
  void LateUpdate() override;

private:
  void Choose(Page chosen);  // a tab: the click, then Show
};

}  // namespace game
