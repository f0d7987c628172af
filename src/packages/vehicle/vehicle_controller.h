// The player vehicle package as the game rules reach it: the car's controller component and the controls it
// drives with on the coming physics step. The driving input writes those every step; the nitro adds its push
// to them. Switching the component off (SetEnabled(false)) stops it reading them; the car then rolls.
// Game rules include this header only, never the physics behind it.
#pragma once
#include "engine/core/engine.h"
#include <glm/vec3.hpp>

#include "packages/vehicle/vehicle_controls.h"

namespace mud::vehicle {

// The driving input the car reads (see vehicle_controls.h); the name the game rules use for it.
using DriveInput = VehicleControls;

class VehicleController : public Component {
public:
  std::string_view TypeName() const override { return "VehicleController"; }
  // Signed speed along the car's heading, metres per second (negative when reversing).
  virtual float SpeedMps() const = 0;
  // -1 reverse, 0 neutral, 1.. forward gears.
  virtual int CurrentGear() const = 0;
  virtual float EngineRpm() const = 0;
  // Rights the car in place: keeps the heading, levels it, lifts it a little and stops it.
  virtual void ResetCar() = 0;
  // Puts the car back at the last place it was driving safely (upright, on the ground).
  virtual void ResetToSafePoint() = 0;
  // Puts the car down at rest, upright, over a point on the ground, facing the yaw (radians about world up,
  // 0 facing -Z). False when this controller cannot move its car (it has none yet).
  virtual bool PlaceOnGround(const glm::vec3& groundPointWorld, float yawRadians) {
    (void)groundPointWorld;
    (void)yawRadians;
    return false;
  }

  // The controls for the coming physics step (the driving input writes them every step, with no push).
  void SetDriveInput(const DriveInput& input) { input_ = input.Clamped(); }
  const DriveInput& driveInput() const { return input_; }
  // The nitro's push for the coming step, on top of what the driving input wrote (see VehicleControls).
  void SetNitroPush(float accelerationMps2, float kickMps) {
    input_.nitroPushMps2 = accelerationMps2;
    input_.nitroKickMps = kickMps;
    input_ = input_.Clamped();
  }

protected:
  // The car has spent this step's push.
  void ClearNitroPush() { input_.nitroPushMps2 = input_.nitroKickMps = 0.0f; }

private:
  DriveInput input_;
};

}  // namespace mud::vehicle
