// The start countdown display: "3", "2", "1" in the last three seconds of the race controller's start
// delay and "GO!" at the start, each with the countdown cue. The race controller leaves the countdown to
// the scene; this is the scene's trigger for it. Depends on the engine core, UI text and the race controller
// (through the race context).
#pragma once
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "game/race/race_context.h"

namespace game {

class StartCountdown : public mud::Component {
public:
  explicit StartCountdown(RaceContext& race) : race_(race) {}
  std::string_view TypeName() const override { return "StartCountdown"; }

  // Where the count appears; empty before and after the count. On the start panel "GO!" goes with the
  // panel at the start; place the text beside the panel to keep it up for goShowSeconds.
  mud::Ref<mud::ui::Text> countdownText;
  int fromNumber = 3;           // the first number shown, one second per number
  float goShowSeconds = 1.0f;   // how long "GO!" stays when the text outlives the start panel
  static constexpr std::string_view kGoText = "GO!";

  // What the display shows with `remainingSeconds` to the start: "" before the count, then the numbers,
  // "GO!" from the start for goShowSeconds, then "" again.
  std::string LabelFor(double remainingSeconds) const;

protected:
  void Start() override;
  void Update() override;

private:
  RaceContext& race_;
  double startAtScaledSeconds_ = 0;
  std::string shown_;
  bool finished_ = false;
};

}  // namespace game
