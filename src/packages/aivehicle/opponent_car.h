// The opponent vehicle package's car controller: a component that owns a raycast car in its scene's physics
// world and lets an AiDriver drive it along a racing line while the engine runs. The object follows the car
// through a RigidBody that wraps the chassis, so contact reports (finish line, checkpoints) reach the object.
// Knows the engine's object core and physics bridge only: must not depend on game rules, input or rendering.
#pragma once
#include "engine/core/engine.h"
#include "packages/aivehicle/ai_driver.h"
#include "packages/aivehicle/racing_line.h"
#include "packages/vehicle/car_profile.h"
#include "packages/vehicle/raycast_car.h"

#include <memory>
#include <vector>

namespace mud::physics {
class RigidBody;
}

namespace mud::ai {

// Scene builder: put the object at the car's grid slot (body centre at ride height, facing its local -Z
// along the track), set the fields below, then let the object show. The car is made when the object first
// shows (in a scene without a PhysicsScene it is not made and nothing moves; a log line says so). Hidden or
// switched off later, the car stays where it is with its brakes held.
class OpponentCar : public Component {
public:
  std::string_view TypeName() const override { return "OpponentCar"; }

  // --- scene values, read when the car is made
  vehicle::CarProfile profile = vehicle::DefaultCarProfile();
  // Shared by every car of the race; never edited once the race runs.
  std::shared_ptr<const RacingLine> racingLine;
  float skill = 0.7f;        // 0..1, see AiDriver
  RivalPace pace;            // the race's difficulty: added to the skill, and how it paces itself
  uint64_t seed = 1;         // the driver's own random stream (steering wobble, pace)
  float laneOffsetMeters = 0.0f;  // preferred offset to the right of the line when the way is clear
  // The player's car, to pass it and to keep the race close. May stay empty.
  ObjectRef player;
  // The ground's surface under the wheels (grass, mud); empty for hard track everywhere.
  vehicle::SurfaceMap surface;

  // The engine-running flag. Off: no drive, brakes held (the race start, an opponent past the finish line).
  // On: the driver races. Off by default, so a car is held from the moment it shows until it is released.
  bool engineRunning = false;

  // --- readings (null / zero before the car exists)
  vehicle::RaycastCar* car() const { return car_.get(); }
  AiDriver& driver() { return driver_; }
  const AiDriver& driver() const { return driver_; }
  const Progress& progress() const { return driver_.progress(); }
  float SpeedMps() const { return car_ ? car_->ForwardSpeedMps() : 0.0f; }
  const VehicleControls& controls() const { return controls_; }

protected:
  void Awake() override;
  void OnDestroy() override;

private:
  void PhysicsStep(float dtSeconds);
  void GatherOthers();

  std::unique_ptr<vehicle::RaycastCar> car_;
  AiDriver driver_;
  ProgressTracker playerTracker_;
  VehicleControls controls_;
  glm::vec3 playerLastPosition_{0.0f};
  bool playerSeen_ = false;
  float playerDtSeconds_ = 0.0f;
  // The player object's rigid body, if it has one, looked up once per player object and not every step.
  ObjectRef playerBodyOwner_;
  Ref<physics::RigidBody> playerBody_;
};

}  // namespace mud::ai
