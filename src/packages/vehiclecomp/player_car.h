// The player's car as a scene component: a RaycastCar in the scene's physics world whose chassis the
// object's RigidBody wraps (so the transform follows it and contact reports reach the object), stepped once
// per physics step from the driving input, with the readings the HUD, sound, dust and wheels need.
// Must not depend on input devices, rendering or game rules.
#pragma once
#include <array>
#include <memory>

#include "packages/vehicle/car_profile.h"
#include "packages/vehicle/raycast_car.h"
#include "packages/vehicle/vehicle_controller.h"

namespace mud::physics {
class RigidBody;
}

namespace mud::vehicle {

// Scene builder: place the object where the car starts (body-box centre at ride height, facing its local -Z),
// set `profile` (from LoadCarProfiles), add wheel child objects to `wheelObjects` if the car is drawn, and add a
// DrivingInput. A RigidBody is added when missing. The car is made when the object first shows; in a scene
// without a PhysicsScene nothing is made and a log line says so.
//
// Switched off (SetEnabled(false)) the car reads no input and coasts, braking gently; with its RigidBody
// kinematic it holds still. The hold at the race start uses both.
class PlayerCar : public VehicleController {
public:
  CarProfile profile = DefaultCarProfile();
  // Wheel objects drawn at the wheels, front-left, front-right, rear-left, rear-right; best as children of
  // the car. Empty entries are skipped.
  std::array<ObjectRef, 4> wheelObjects;
  // The ground's surface under the wheels (grass, mud); empty for hard track everywhere. Read when the car
  // is made.
  SurfaceMap surface;

  // --- VehicleController
  float SpeedMps() const override;
  int CurrentGear() const override;
  float EngineRpm() const override;
  void ResetCar() override;
  void ResetToSafePoint() override;
  bool PlaceOnGround(const glm::vec3& groundPointWorld, float yawRadians) override;

  // What the car was given on the last physics step (input, override or coasting).
  const DriveInput& appliedControls() const { return applied_; }

  // --- readings (zero / null before the car exists)
  RaycastCar* car() const { return car_.get(); }
  physics::RigidBody* body() const;
  float EngineLoad() const { return car_ ? car_->EngineLoad() : 0.0f; }
  bool IsGrounded() const { return car_ && car_->IsGrounded(); }
  // Per wheel: whether it touches the ground.
  bool WheelInContact(int wheel) const;
  // A switched-off controller coasts with this much brake above walking pace (none below, so it never
  // engages reverse).
  static constexpr float kCoastBrake = 0.25f;

  ~PlayerCar() override;

protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

private:
  void PhysicsStep(float dtSeconds);
  void PlaceWheels();

  std::unique_ptr<RaycastCar> car_;
  DriveInput applied_;
};

}  // namespace mud::vehicle
