// Driving assists for the player's car, made of the autopilot's own planning: an AI driver rides along on
// the racing line every physics step and says what it would do here (steer, throttle, brake), and the
// assists blend that into the player's own controls: steering drawn toward the line (more the farther the
// car is from it), brakes before the bends the planner brakes for, the throttle held. Applying them is a
// pure function of the player's controls and the plan, so what each may change is plain to see and test.
// Must not depend on input devices or game rules.
#pragma once
#include <cstdint>
#include <memory>

#include "packages/aivehicle/ai_driver.h"
#include "packages/vehicle/vehicle_controls.h"

namespace mud::vehicle {

class PlayerCar;

struct DrivingAssists {
  int steering = 0;           // 0 off, 1 light, 2 medium, 3 strong
  bool brake = false;         // brakes before the bends the planner would brake for; never accelerates
  bool autoThrottle = false;  // the throttle is held unless the player brakes
  bool Any() const { return steering > 0 || brake || autoThrottle; }
  bool NeedsPlan() const { return steering > 0 || brake; }
  friend bool operator==(const DrivingAssists&, const DrivingAssists&) = default;
};
inline constexpr int kMaxSteeringAssist = 3;

// What the planner would do on this step, and where the car is against the line.
struct AssistPlan {
  bool valid = false;  // the planner races on the line here (not backing off a wall, not held, not lost)
  float steer = 0, throttle = 0, brake = 0;
  float gapM = 0;          // the car's distance from the line
  float halfWidthM = 4.0f;  // half the drivable width of the track there
};

// The share (0..1) of the planner's steering the steering assist gives the car at this strength: a floor
// on the line that rises to its strength's most at the track's edge and beyond.
float SteeringShare(int strength, float gapM, float halfWidthM);

// The player's controls with the assists applied. Steering assist changes the steering only; brake assist
// only adds brake and takes the throttle away while the planner brakes; auto throttle only sets the
// throttle, and not while the player brakes. Handbrake and nitro are always the player's.
VehicleControls ApplyAssists(const DrivingAssists& assists, const VehicleControls& player, const AssistPlan& plan);

// The autopilot's driver riding along with the player's car: one plan per physics step, never moving the car
// itself (no respawns, no resets).
class AssistPlanner {
public:
  AssistPlanner(std::shared_ptr<const ai::RacingLine> line, float skill, uint64_t seed);
  AssistPlan Plan(const PlayerCar& car, float dtSeconds);

private:
  ai::AiDriver driver_;
};

}  // namespace mud::vehicle
