// The race screen's small readouts beside the controller's own: the place in the field on the HUD ("POS
// 2/5", race mode), the gear reading "R " in reverse, the start panel's line naming the mode, and confetti
// over the finish when the level is completed. Each reads the race through its race context and decides
// nothing. Depends on the engine core, UI text, particles and the race's own modules.
#pragma once
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "game/race/race_context.h"

namespace game {

// "POS 2/5" in race mode: the player's place in the field, as the race's standings rank it.
class RacePositionText : public mud::Component {
public:
  explicit RacePositionText(RaceContext& race) : race_(race) {}
  std::string_view TypeName() const override { return "RacePositionText"; }
  mud::Ref<mud::ui::Text> text;
  int position() const { return position_; }

protected:
  void Update() override;

private:
  RaceContext& race_;
  int position_ = 0;
};

// The HUD's gear: the race controller writes the gear's number each frame (reverse, -1, as "1 "); on the race
// screen a car in reverse reads "R " instead, written after the controller's own step. On the gear text.
class GearReadout : public mud::Component {
public:
  explicit GearReadout(RaceContext& race) : race_(race) {}
  std::string_view TypeName() const override { return "GearReadout"; }
  static constexpr const char* kReverseText = "R ";

protected:
  void LateUpdate() override;

private:
  RaceContext& race_;
};

// Writes the start panel's subtitle from the chosen mode ("FREE RIDE", "RACE 4 RIVALS", "TIME TRIAL 1:30").
class ModeLine : public mud::Component {
public:
  explicit ModeLine(RaceContext& race) : race_(race) {}
  std::string_view TypeName() const override { return "ModeLine"; }
  mud::Ref<mud::ui::Text> text;
  int opponents = 0;
  float levelTime = 0.0f;

  static std::string LineFor(int mode, int opponents, float levelTimeSeconds);

protected:
  void Start() override;

private:
  RaceContext& race_;
};

// Throws confetti over the finish when the player completes the level: a burst of the ParticleEmitter on
// its own object.
class FinishConfetti : public mud::Component {
public:
  explicit FinishConfetti(RaceContext& race) : race_(race) {}
  std::string_view TypeName() const override { return "FinishConfetti"; }
  int burst = 160;

protected:
  void Update() override;

private:
  RaceContext& race_;
  bool thrown_ = false;
};

}  // namespace game
