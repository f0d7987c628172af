// The driving input of the player's car: once per physics step it reads the touch-controls package's
// virtual axes and keys (keyboard, gamepad and on-screen controls all feed them) and writes steer, throttle,
// brake, handbrake and nitro into the car on the same object, with the player's driving assists applied
// (driving_assists.h): the one place they change the controls, after the input and before the car reads
// them. Hooks replace what it writes: a replay's recorded controls, the end-of-race override (brakes hard at
// full left lock) and an autopilot, none of which the assists touch. Must not depend on game rules.
#pragma once
#include <functional>
#include <memory>

#include "engine/core/engine.h"
#include "packages/vehicle/vehicle_controls.h"
#include "packages/vehiclecomp/driving_assists.h"

namespace mud::vehicle {

class DrivingInput : public Component {
public:
  std::string_view TypeName() const override { return "DrivingInput"; }

  // While this returns true, every step writes steer -1, throttle 0, brake 1, handbrake 1, whatever the
  // player holds and whatever the autopilot says (wired by the race rules to "the level is completed"). The
  // nitro control is not part of the override: it stays the player's.
  std::function<bool()> overrideActive;
  // When set and returning true, the controls it filled replace the player's input (the autopilot).
  std::function<bool(VehicleControls&)> autopilot;
  // A replay's source: when set and returning true, the controls it filled are this step's, ahead of the
  // override and the autopilot (they were recorded after both).
  std::function<bool(VehicleControls&)> playback;
  // The reset key rights the car (as the race's reset button does), except while the game is paused.
  bool resetOnKey = true;
  // Steering assist: the player's steering is capped at the lock the tyres can hold at the car's speed, so a
  // full-lock stab of a key at 150 km/h turns hard instead of spinning the car. Off while the handbrake is
  // held (a handbrake turn is meant to slide) and for the override and the autopilot.
  bool steerAssist = true;
  // Share of the tyres' grip the assist lets the steering ask for; above 1 leaves room to slide.
  float steerAssistGripShare = 1.1f;

  // The player's driving assists (none unless the race gives them) and the line they plan on, with the
  // planner's skill and seed: its plan is the same every run of the same race.
  DrivingAssists assists;
  std::shared_ptr<const ai::RacingLine> assistLine;
  float assistSkill = 0.85f;
  uint64_t assistSeed = 7;
  // The planner's last plan (invalid when no assist needs one).
  const AssistPlan& lastPlan() const { return plan_; }

  static constexpr VehicleControls kEndOfRaceControls{-1.0f, 0.0f, 1.0f, 1.0f, false};

  // What the last physics step wrote.
  const VehicleControls& lastWritten() const { return last_; }

protected:
  void FixedUpdate() override;
  void Update() override;

private:
  VehicleControls last_;
  std::unique_ptr<AssistPlanner> planner_;
  AssistPlan plan_;
};

}  // namespace mud::vehicle
