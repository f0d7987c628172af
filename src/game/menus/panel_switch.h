// The menus' panel switch with loading animation: the loading bar eases to its maximum over timeToLoad
// seconds, then the target panel shows and the switching panel and the loading overlay hide. The menu
// controllers differ only in the details this struct names (whether the bar starts from 0, whether and how
// a percentage text is written). Depends on the engine core, the UI widgets and the tweening package.
#pragma once
#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {

struct PanelSwitch {
  mud::Ref<mud::ui::Slider> loadingBar;
  // Written after the wait as " " + the bar's value + " %"; null writes nothing (mode selection has none).
  mud::Ref<mud::ui::Text> percentageText;
  bool resetBarFirst = false;  // only the garage starts the bar from 0; the others tween on from where it is
  float timeToLoad = 1.0f;     // seconds of scaled time
  mud::ObjectRef target;       // shown at the end
  mud::ObjectRef ownPanel;     // hidden at the end
  mud::ObjectRef loading;      // hidden at the end
};

// The text the switch leaves on the loading panel: a blank, the bar's value, a blank and "%".
std::string PanelSwitchText(float barValue);

// Run it with owner.StartRoutine(...): it ends with its owner, like the panel it belongs to.
mud::Routine WaitForLoading(PanelSwitch panelSwitch);

// The switch from the panel `owner` sits on to `target`, run on `owner`.
void StartPanelSwitch(mud::Component& owner, mud::Object* target, const mud::ObjectRef& loading,
                      const mud::Ref<mud::ui::Slider>& bar, const mud::Ref<mud::ui::Text>& percentageText,
                      float timeToLoad, bool resetBarFirst = false);

}  // namespace game
