// Two self-running widgets a scene may put on a panel, apart from the race controller: StarsPercentage, a
// score text that types itself up to " 500" five seconds after it first shows, and SliderDecrement, a
// slider that drops by one every half second (logging each value) and, as it starts, puts the object of
// its level ("Prefab/Level" + level) into the scene. What they show is up to the scene that holds them.
// Depends on the engine core, the UI widgets and the tweens.
#pragma once
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {

class StarsPercentage : public mud::Component {
public:
  std::string_view TypeName() const override { return "StarsPercentage"; }
  mud::Ref<mud::ui::Text> score;

  // Waits 5 s of game time, then types " 500" into `score` over 3 s, random digits still to come.
  mud::Routine tweenScore();

  static constexpr double kWaitSeconds = 5.0;
  static constexpr float kTweenSeconds = 3.0f;
  static constexpr const char* kTarget = " 500";

protected:
  void Start() override;
};

class SliderDecrement : public mud::Component {
public:
  std::string_view TypeName() const override { return "SliderDecrement"; }
  void ListOperations(mud::OperationList& ops) override;

  mud::Ref<mud::ui::Slider> slider;  // its range and starting value are the scene's
  mud::Ref<mud::ui::Text> sliderValueText;
  int level = 1;

  // One step down (the slider keeps its minimum), shown and logged.
  void DecrementValue();

  static constexpr double kIntervalSeconds = 0.5;
  static std::string LevelResourcePath(int level) { return "Prefab/Level" + std::to_string(level); }

protected:
  void Start() override;
};

}  // namespace game
