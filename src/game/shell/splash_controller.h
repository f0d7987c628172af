// The splash scene's controller: starts analytics, preloads an interstitial and a rewarded video (when the
// ad service exists), keeps the screen awake, writes the first-start defaults and, after `timetoLoad`
// seconds, loads `sceneToLoad` behind the progress bar (text " <value> %").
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

};

}  // namespace game
