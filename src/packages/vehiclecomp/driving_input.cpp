#include "packages/vehiclecomp/driving_input.h"

#include "packages/touchcontrols/touch_controls.h"
#include "packages/vehiclecomp/player_car.h"

namespace mud::vehicle {

void DrivingInput::FixedUpdate() {
  VehicleControls c;
  if (overrideActive && overrideActive()) {
    c = kEndOfRaceControls;
  } else if (VehicleControls pilot; autopilot && autopilot(pilot)) {
    c = pilot;
  } else if (const touch::TouchControls* touch = touch::TouchControls::Of(engine())) {
    c.steer = touch->GetAxis(touch::axis::kHorizontal);
    c.throttle = touch->GetAxis(touch::axis::kThrottle);
    c.brake = touch->GetAxis(touch::axis::kBrake);
    c.handbrake = touch->GetAxis(touch::axis::kHandbrake);
    c.nitro = touch->GetKey(touch::key::kNitro);
  }
  last_ = c.Clamped();
  if (auto* car = object().GetComponent<PlayerCar>()) car->SetDriveInput(last_);
}

void DrivingInput::Update() {
  if (!resetOnKey) return;
  const touch::TouchControls* touch = touch::TouchControls::Of(engine());
  auto* car = object().GetComponent<PlayerCar>();
  // Only a car that drives may be righted: not while held at the start nor frozen after the finish.
  if (touch && car && car->isActiveAndEnabled() && touch->GetKeyDown(touch::key::kReset) &&
      !(overrideActive && overrideActive()))
    car->ResetCar();
}

}  // namespace mud::vehicle
