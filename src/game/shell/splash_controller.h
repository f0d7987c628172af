// The splash scene's controller: starts analytics, preloads ads (when an ad service exists), keeps the
// screen awake, writes the first-start defaults and, after `timetoLoad` seconds, loads `sceneToLoad`
// behind the progress bar (text " <value> %").
#pragma once
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {

class SplashController : public mud::Component {
public:
  std::string_view TypeName() const override { return "SplashController"; }
  void ListOperations(mud::OperationList& ops) override;

  std::string sceneToLoad = "Home";
  float timetoLoad = 2.0f;  // the splash's own spelling
  mud::Ref<mud::ui::Slider> loadingBar;
  mud::Ref<mud::ui::Text> loadingPercentageText;

  // Where the analytics client keeps its event log (the state directory).
  std::string analyticsStateDir;

  void LoadSplash();

protected:
  void Start() override;

private:
  mud::Routine LoadRoutine();
};

// " " + the bar's value in its shortest decimal form + suffix ("%" or " %").
std::string ProgressText(float barValue, std::string_view suffix);
// The whole part of progress × 112, kept inside the bar's range by the bar itself.
float ProgressBarValue(float progress);

}  // namespace game
