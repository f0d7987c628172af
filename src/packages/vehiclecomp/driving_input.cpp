#include "packages/vehiclecomp/driving_input.h"

#include <algorithm>
#include <cmath>

#include "packages/touchcontrols/touch_controls.h"
#include "packages/vehiclecomp/player_car.h"

namespace mud::vehicle {
namespace {

// The speed at which the car's own lock has faded to its high-speed share (as the raycast car fades it).
constexpr float kLockFadeSpeedMps = 30.0f;
constexpr float kGravity = 9.81f;

// The steering input beyond which the front tyres would ask for more cornering than the grip gives at this
// speed (a bicycle model: lateral acceleration v² tan(δ) / wheelbase), as a share of the car's lock there.
float GripSteerLimit(const CarProfile& profile, float speedMps, float gripShare) {
  const float v = std::fabs(speedMps);
  if (v < 1.0f) return 1.0f;
  const float fade = std::clamp(v / kLockFadeSpeedMps, 0.0f, 1.0f);
  const float lockRad = glm::radians(profile.handling.steerAngleDeg) * (1.0f + (profile.handling.highSpeedSteerFactor - 1.0f) * fade);
  const float grip = profile.handling.grip * std::min(1.0f, profile.handling.rearGripFactor) * gripShare;
  const float gripRad = std::atan(profile.body.wheelbaseM * grip * kGravity / (v * v));
  return lockRad > 0.0f ? std::clamp(gripRad / lockRad, 0.0f, 1.0f) : 1.0f;
}

}  // namespace

void DrivingInput::FixedUpdate() {
  VehicleControls c;
  const touch::TouchControls* touch = touch::TouchControls::Of(engine());
  if (VehicleControls recorded; playback && playback(recorded)) {
    c = recorded;
  } else if (overrideActive && overrideActive()) {
    c = kEndOfRaceControls;
    c.nitro = touch && touch->GetKey(touch::key::kNitro);
  } else if (VehicleControls pilot; autopilot && autopilot(pilot)) {
    c = pilot;
  } else if (touch) {
    c.steer = touch->GetAxis(touch::axis::kHorizontal);
    c.throttle = touch->GetAxis(touch::axis::kThrottle);
    c.brake = touch->GetAxis(touch::axis::kBrake);
    c.handbrake = touch->GetAxis(touch::axis::kHandbrake);
    c.nitro = touch->GetKey(touch::key::kNitro);
    const PlayerCar* car = object().GetComponent<PlayerCar>();
    if (steerAssist && car && c.handbrake < 0.5f) {
      const float limit = GripSteerLimit(car->profile, car->SpeedMps(), steerAssistGripShare);
      c.steer = std::clamp(c.steer, -limit, limit);
    }
    if (assists.Any()) {
      plan_ = AssistPlan{};
      if (assists.NeedsPlan() && car && assistLine && assistLine->IsValid()) {
        if (!planner_) planner_ = std::make_unique<AssistPlanner>(assistLine, assistSkill, assistSeed);
        plan_ = planner_->Plan(*car, static_cast<float>(Time::kFixedDeltaSeconds));
      }
      c = ApplyAssists(assists, c, plan_);
    }
  }
  last_ = c.Clamped();
  if (auto* car = object().GetComponent<VehicleController>()) car->SetDriveInput(last_);
}

void DrivingInput::Update() {
  // Paused (time scale 0), nothing moves the car: the key waits for the race to run again.
  if (!resetOnKey || engine().time().timeScale() <= 0.0f) return;
  const touch::TouchControls* touch = touch::TouchControls::Of(engine());
  auto* car = object().GetComponent<PlayerCar>();
  // Only a car that drives may be righted: not while held at the start nor frozen after the finish.
  if (touch && car && car->isActiveAndEnabled() && touch->GetKeyDown(touch::key::kReset) &&
      !(overrideActive && overrideActive()))
    car->ResetCar();
}

}  // namespace mud::vehicle
