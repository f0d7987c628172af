/*
 * Runs a panel change as a routine: StartPanelSwitch packs the handles and timing into a
 * PanelSwitch and starts WaitForLoading on the owner, which animates the bar, waits, writes the
 * text and swaps the panels.
 */
#include "game/menus/panel_switch.h"

#include "game/shell/scene_load_routine.h"
#include "packages/tween/tween.h"

namespace game {

std::string PanelSwitchText(float barValue) { return ProgressText(barValue, " %"); }

// Takes its argument by value because the routine goes on after StartPanelSwitch has returned and
// its local struct is gone.
mud::Routine WaitForLoading(PanelSwitch s) {
  if (mud::ui::Slider* bar = s.loadingBar.Get()) {
    if (s.resetBarFirst) bar->SetValue(0.0f);
    // From whatever the bar holds now: a second switch with the bar already full shows no movement but
    // takes just as long.
    mud::tween::TweenValue(*bar, bar->maxValue, s.timeToLoad, {.snapping = true});
  }
  // This wait, not the tween, times the swap, so without a bar the switch takes just as long.
  co_await mud::WaitForSeconds{s.timeToLoad};
  if (mud::ui::Text* text = s.percentageText.Get())
    if (const mud::ui::Slider* bar = s.loadingBar.Get()) text->text = PanelSwitchText(bar->value());
  // Handles are resolved only after the wait, as their objects may have changed during it.
  if (mud::Object* o = s.target.Get()) o->SetActive(true);
  if (mud::Object* o = s.ownPanel.Get()) o->SetActive(false);
  if (mud::Object* o = s.loading.Get()) o->SetActive(false);
}

void StartPanelSwitch(mud::Component& owner, mud::Object* target, const mud::ObjectRef& loading,
                      const mud::Ref<mud::ui::Slider>& bar, const mud::Ref<mud::ui::Text>& percentageText,
                      float timeToLoad, bool resetBarFirst) {
  PanelSwitch s;
  s.loadingBar = bar;
  s.percentageText = percentageText;
  s.resetBarFirst = resetBarFirst;
  s.timeToLoad = timeToLoad;
  s.target = mud::ObjectRef(target);
  s.ownPanel = mud::ObjectRef(&owner.object());
  s.loading = loading;
  owner.StartRoutine(WaitForLoading(s));
}

}  // namespace game
