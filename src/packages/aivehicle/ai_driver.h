// The computer driver: from a car's pose and speed and a racing line it writes VehicleControls each physics
// step — pure-pursuit steering, braking before bends, overtaking offsets, stuck recovery and respawns, with a
// skill that sets pace and precision. It drives the opponents and, as the autopilot, the player's car.
// Pure logic over the physics world and the car: must not depend on the object core, input or game rules.
#pragma once
#include "engine/core/random.h"
#include "engine/physics/physics_world.h"
#include "packages/aivehicle/racing_line.h"
#include "packages/vehicle/car_profile.h"
#include "packages/vehicle/raycast_car.h"
#include "packages/vehicle/vehicle_controls.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace mud::ai {

using vehicle::VehicleControls;

// What the driver needs to know about its own car when it is not handed a RaycastCar.
struct CarState {
  glm::vec3 positionWorld{0.0f};  // body centre
  glm::quat rotationWorld{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 velocityMps{0.0f};
  int wheelsInContact = 4;
  bool held = false;  // brakes locked by the race start or an engine that is off: not "stuck"
};

// The handling figures the driver plans with, taken from the car's data.
struct CarLimits {
  float topSpeedMps = 40.0f;
  float grip = 1.0f;               // tyre friction, the weaker axle
  float brakeDecelMps2 = 9.81f;
  float wheelbaseMeters = 2.5f;
  float maxSteerRad = 0.56f;       // full lock at walking pace
  float highSpeedSteerFactor = 0.35f;
  float halfWidthMeters = 0.9f;
  float lengthMeters = 4.0f;
  float rideHeightMeters = 0.75f;  // body centre above flat ground at rest
  static CarLimits From(const vehicle::CarProfile& profile);
};

// Another car on the track, as the overtaking logic sees it.
struct OtherCar {
  glm::vec3 positionWorld{0.0f};
  glm::vec3 velocityMps{0.0f};  // zero when unknown
  // Where it is on this driver's line, when its own driver already knows (saves a search per car and step);
  // negative when unknown.
  float lineMeters = -1.0f;
  float lateralMeters = 0.0f;
};

// Where the driver wants its car put back (on the line, facing along it).
struct Placement {
  glm::vec3 positionWorld{0.0f};
  float yawRadians = 0.0f;
};

// The pace and precision one skill value gives; derived, exposed for tuning notes and tests.
struct SkillTraits {
  float throttleShare = 1.0f;      // how far it presses the throttle when it wants all it can get
  float topSpeedShare = 1.0f;      // of the car's top speed, on straights
  float gripShare = 0.9f;          // of the grip it has seen the car hold, used in bends
  float brakeShare = 0.8f;         // of the braking it has seen the car give, used to plan braking zones
  float brakeLeadSeconds = 0.2f;   // how early it looks at the speed profile (late braking is faster)
  float steerNoise = 0.0f;         // size of the wobble in its steering
  float paceNoise = 0.0f;          // share by which its target speed wanders
  float reactionSeconds = 0.03f;   // how slowly its hands and feet follow what it decides
  static SkillTraits For(float skill);
};

// How a rival's pace is set for the race's difficulty: the skill added to its own (pace and line: how near
// the grip it corners, how late it brakes, how steady its hands are), how much it eases off far ahead of the
// player and pushes far behind (races stay close but winnable), and a factor on its whole pace. Normal is
// the drivers as they always were.
struct RivalPace {
  float skillShift = 0.0f;
  float easeOffAhead = 0.07f;  // the most it slows, from 125 m ahead
  float pushBehind = 0.04f;    // the most it speeds up, from 130 m behind
  float paceScale = 1.0f;
  // The most of the grip it has seen the car hold that it dares ask for in a bend, whatever its pace.
  float gripCap = 0.95f;
  // 0 easy, 1 normal, 2 hard; anything else is normal.
  static RivalPace ForDifficulty(int difficulty);
};

enum class DriverMode {
  Idle,       // no line, or the car is held
  Racing,
  Reversing,  // backing away from whatever blocks it
};

class AiDriver {
public:
  // Seconds of no movement under throttle before backing off.
  static constexpr float kBlockedSeconds = 1.0f;
  static constexpr float kReverseSeconds = 2.0f;
  // Upside down (or on its side) this long although the car's own righting aid had its chance: respawn.
  static constexpr float kUpsideDownSeconds = 3.0f;
  // Not this many metres further along the line, or nearer to it, in this long (reversing did not free it):
  // respawn.
  static constexpr float kNoProgressSeconds = 8.0f;
  static constexpr float kNoProgressMeters = 4.0f;

  AiDriver() = default;
  AiDriver(std::shared_ptr<const RacingLine> line, float skill, uint64_t seed = 1);

  void SetLine(std::shared_ptr<const RacingLine> line);
  const std::shared_ptr<const RacingLine>& line() const { return line_; }
  // 0 (novice) .. 1 (flat out, on the limit); clamped.
  void SetSkill(float skill);
  float skill() const { return skill_; }
  const SkillTraits& traits() const { return traits_; }
  void SetSeed(uint64_t seed) { random_.Seed(seed); }
  // Drive this far to the right of the line when nobody is in the way (a grid slot's lane), metres.
  void SetLaneOffset(float meters) { laneOffsetMeters_ = meters; }
  // The car's handling figures; Drive(RaycastCar) takes them from the car itself.
  void SetCarLimits(const CarLimits& limits);
  const CarLimits& carLimits() const { return limits_; }
  // Where ground heights for respawns come from (the car's own world); null uses the line's own heights.
  void SetGroundWorld(const PhysicsWorld* world, BodyId ignore = {}) {
    groundWorld_ = world;
    groundIgnore_ = ignore;
  }
  // The other cars this step (positions at least); the driver pulls out to pass the ones ahead.
  void SetOtherCars(std::vector<OtherCar> cars) { others_ = std::move(cars); }
  // The same list to refill in place, for a caller that gathers it every step (no allocation per step).
  std::vector<OtherCar>& otherCarsToFill() { return others_; }
  // How far this car is ahead of the player along the line (negative behind). Far ahead it eases off a
  // little, far behind it pushes a little, inside its car's limits: races stay close but winnable.
  void SetGapToPlayer(float metersAhead) {
    gapToPlayerMeters_ = metersAhead;
    hasGapToPlayer_ = true;
  }
  void ClearGapToPlayer() { hasGapToPlayer_ = false; }
  // How it paces itself against the player (the race's difficulty); the drivers' own by default.
  void SetPace(const RivalPace& pace) { pace_ = pace; }
  const RivalPace& pace() const { return pace_; }

  // One physics step: reads the car, writes the controls. Returns false (and safe released controls) when
  // there is nothing to follow. A respawn the driver decides on waits in TakeRespawn().
  bool Drive(const vehicle::RaycastCar& car, VehicleControls& out, float dtSeconds);
  bool Drive(const CarState& state, VehicleControls& out, float dtSeconds);
  // Drive, and carry out a respawn at once: what the opponents and the autopilot call.
  bool Step(vehicle::RaycastCar& car, VehicleControls& out, float dtSeconds);
  // A respawn decided by the last Drive, once; the owner puts the car there (RaycastCar::Reset).
  std::optional<Placement> TakeRespawn();

  // Forget stuck timers and re-find the car on the line (after the owner moved it).
  void Relocate(const glm::vec3& positionWorld);

  // --- readings
  const Progress& progress() const { return tracker_.progress(); }
  // True once the driver has found its car on the line (its first step with a usable line).
  bool tracking() const { return tracker_.initialised(); }
  DriverMode mode() const { return mode_; }
  float targetSpeedMps() const { return targetSpeedMps_; }
  float lateralTargetMeters() const { return offsetMeters_; }
  int respawnCount() const { return respawns_; }
  // What the driver has learned of its car on this ground: sideways grip (share of g) and braking (m/s²).
  float learnedGrip() const { return gripSeen_; }
  float learnedBrakeMps2() const { return brakeSeenMps2_; }
  int reverseCount() const { return reverses_; }

private:
  // How the car moves this step, as Drive's stages read it.
  struct Motion {
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    float forwardSpeedMps = 0.0f;
    float speedMps = 0.0f;
  };
  Motion SenseMotion(const CarState& s, float dt);
  // The respawn watchdogs: true once the car lay on its roof or made no headway for too long.
  bool WatchdogTripped(const Progress& progress, const Motion& motion, float dt);
  void LearnBraking(const CarState& s, float forwardSpeed, float dt);
  // Backing off after being blocked, wheels turned towards the line; back to racing when done.
  void Reverse(const Motion& motion, float dt, VehicleControls& want);
  // Racing: the line offset, the steering, the speed plan, the pedals it asks for, and the blocked check.
  void Race(const CarState& s, const Progress& progress, const Motion& motion, float dt, VehicleControls& want);
  // The speed to drive at here: the braking-aware profile at the pace of the day, less when running wide of a
  // bend or facing off the path, never below a crawl nor above `speedCap`.
  float PlanSpeed(const Progress& progress, float forwardSpeed, float headingErrorRad, float speedCap);
  // Hands and feet follow the decision with the driver's reaction lag.
  void Pedals(const VehicleControls& want, float dt, VehicleControls& out);
  void RebuildProfile();
  float PaceFactor() const;
  float ChooseOffset(const CarState& s, float forwardSpeed, float& speedCap);
  void LearnCornering(const CarState& s, float forwardSpeed, float wantedYawRate, float dt);
  float PursuitSteer(const CarState& s, float forwardSpeed, float dt, float& headingErrorRad);
  Placement RespawnPlacement(float lapMeters) const;
  void RequestRespawn();
  void ResetWatchdogs(const Progress& progress);

  std::shared_ptr<const RacingLine> line_;
  SpeedProfile profile_;
  CarLimits limits_;
  bool limitsSet_ = false;
  BodyId limitsFor_;
  float skill_ = 0.7f;
  SkillTraits traits_ = SkillTraits::For(0.7f);
  Random random_{1};
  float laneOffsetMeters_ = 0.0f;
  const PhysicsWorld* groundWorld_ = nullptr;
  BodyId groundIgnore_;
  std::vector<OtherCar> others_;
  float gapToPlayerMeters_ = 0.0f;
  bool hasGapToPlayer_ = false;
  RivalPace pace_;

  ProgressTracker tracker_;
  DriverMode mode_ = DriverMode::Idle;
  VehicleControls last_;
  float offsetMeters_ = 0.0f;
  int passSide_ = 0;  // +1 passing on the right, -1 on the left, 0 not passing
  float targetSpeedMps_ = 0.0f;
  float steerNoise_ = 0.0f;
  float paceNoise_ = 0.0f;
  float blockedSeconds_ = 0.0f;
  float reverseSeconds_ = 0.0f;
  float upsideDownSeconds_ = 0.0f;
  float watchdogSeconds_ = 0.0f;
  float watchdogBestMeters_ = 0.0f;
  float reverseSteer_ = 0.0f;
  float lastYawRad_ = 0.0f;
  bool hasLastYaw_ = false;
  float yawRateRps_ = 0.0f;   // to the right
  float steadyYawRateRps_ = 0.0f;
  float yawIntegral_ = 0.0f;  // rad of extra wheel angle
  float brakeSeenMps2_ = 9.81f * 0.55f;  // the deceleration hard braking has given so far
  float gripSeen_ = 0.75f;              // the sideways grip (share of g) cornering has shown so far
  float lastForwardSpeed_ = 0.0f;
  bool hasLastSpeed_ = false;
  int respawns_ = 0;
  int reverses_ = 0;
  float lastRespawnMeters_ = -1e9f;
  int respawnsHere_ = 0;
  std::optional<Placement> pendingRespawn_;
};

}  // namespace mud::ai
