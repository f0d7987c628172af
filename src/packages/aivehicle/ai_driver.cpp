// The computer driver, one physics step at a time.
//
// Sections: car limits and skill traits · set-up · the step (watchdogs, recovery, racing) · steering ·
// overtaking · respawn placement.
//
// Steering is pure pursuit: aim the rear axle at a point on the line one look-ahead ahead (longer at speed),
// and turn the front wheels onto the circle through it. Speed comes from a per-driver profile of the line
// (bend speeds from curvature and grip, braking zones worked back from them), read a little ahead of the car
// so the driver brakes on time. Skill scales the grip and braking it dares, its top speed, how late it
// brakes, how much its hands wobble and how slowly it reacts.
#include "packages/aivehicle/ai_driver.h"

#include "engine/core/log.h"
#include "engine/core/rounding.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace mud::ai {

namespace {

constexpr float kGravity = 9.81f;
// The car's steering lock shrinks with speed up to this speed (as the player's car does it).
constexpr float kSteerFadeSpeedMps = 30.0f;
// Look-ahead: metres plus seconds of speed, within bounds. Shorter hugs the line but weaves at speed.
constexpr float kLookAheadBaseMeters = 4.0f;
constexpr float kLookAheadSeconds = 0.6f;
constexpr float kLookAheadMinMeters = 6.0f;
constexpr float kLookAheadMaxMeters = 32.0f;
// Yaw-rate feedback on top of pure pursuit: the tyres slip, so the geometric steering angle alone runs wide
// in fast bends. Proportional (s) and integral (1/s) gains on the yaw-rate error, and the integral's bound (rad).
constexpr float kYawRateGain = 0.15f;
constexpr float kYawRateIntegralGain = 0.8f;
constexpr float kYawRateIntegralMaxRad = 0.2f;
// Braking is planned at this share of what the car's data promises until the driver has felt it stop, and
// what it feels is averaged over about this long of hard braking.
constexpr float kFirstBrakeTrust = 0.55f;
constexpr float kBrakeLearnSeconds = 1.0f;
constexpr float kFirstGripTrust = 0.75f;
constexpr float kGripLearnSeconds = 1.0f;
// This far to the outside of a bend, the driver lifts to get back onto its line.
constexpr float kWideMeters = 1.2f;
// Pointing this far away from where it wants to go, the driver slows for the turn.
constexpr float kWideHeadingRad = 0.5f;
// Speeds under which the car counts as not moving, and as not moving backwards.
constexpr float kBlockedSpeedMps = 0.8f;
// Lateral moves for passing: metres per second, and the room kept beside a car being passed.
constexpr float kOffsetRateMps = 3.0f;
constexpr float kSideClearanceMeters = 0.6f;
constexpr float kSqueezeMeters = 0.35f;
// Past a car by less than this beyond a body length, the passer keeps its side.
constexpr float kAlongsideMarginMeters = 3.0f;
// Nearer than this behind the car being passed, the driver no longer switches to its other side.
constexpr float kReplanGapMeters = 15.0f;  // the least room beside a car that still counts as a way past
constexpr float kEdgeMarginMeters = 0.0f;
// Respawns: lifted this much above the ground, and moved on this far for each repeat at the same spot.
constexpr float kRespawnLiftMeters = 0.4f;
constexpr float kRespawnRepeatStepMeters = 6.0f;
constexpr float kSamePlaceMeters = 10.0f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float SignOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

glm::vec3 Horizontal(const glm::vec3& v) { return glm::vec3(v.x, 0.0f, v.z); }

glm::vec3 HorizontalUnit(const glm::vec3& v, const glm::vec3& fallback) {
  const glm::vec3 h = Horizontal(v);
  const float len = glm::length(h);
  return len > 1e-4f ? h / len : fallback;
}

// A slowly wandering value with a given spread and memory (an Ornstein-Uhlenbeck walk).
float Wander(float value, float spread, float memorySeconds, float dt, Random& random) {
  if (spread <= 0.0f) return 0.0f;
  const float kick = random.Range(-1.0f, 1.0f) * 1.7320508f;  // unit variance
  return value - value * (dt / memorySeconds) + spread * std::sqrt(2.0f * dt / memorySeconds) * kick;
}

}  // namespace

// ---------------------------------------------------------------------------------------------- limits, skill

CarLimits CarLimits::From(const vehicle::CarProfile& profile) {
  CarLimits l;
  l.topSpeedMps = std::max(profile.topSpeedKmh / 3.6f, 5.0f);
  l.grip = std::max(profile.handling.grip * std::min(1.0f, profile.handling.rearGripFactor), 0.1f);
  // The brakes cannot stop the car harder than the tyres grip.
  l.brakeDecelMps2 = std::min(profile.handling.brakeDecelG, l.grip) * kGravity;
  l.wheelbaseMeters = std::max(profile.body.wheelbaseM, 0.5f);
  l.maxSteerRad = glm::radians(std::max(profile.handling.steerAngleDeg, 1.0f));
  l.highSpeedSteerFactor = std::clamp(profile.handling.highSpeedSteerFactor, 0.05f, 1.0f);
  l.halfWidthMeters = profile.body.widthM * 0.5f;
  l.lengthMeters = profile.body.lengthM;
  l.rideHeightMeters = profile.body.heightM * 0.5f + profile.body.groundClearanceM;
  return l;
}

SkillTraits SkillTraits::For(float skill) {
  const float s = Clamp01(skill), rookie = 1.0f - s;
  SkillTraits t;
  t.throttleShare = 0.78f + 0.22f * s;
  t.topSpeedShare = 0.85f + 0.15f * s;
  t.gripShare = 0.62f + 0.30f * s;
  t.brakeShare = 0.60f + 0.25f * s;
  t.brakeLeadSeconds = 0.25f + 0.35f * rookie;
  t.steerNoise = 0.08f * rookie;
  t.paceNoise = 0.05f * rookie;
  t.reactionSeconds = 0.03f + 0.09f * rookie;
  return t;
}

// ---------------------------------------------------------------------------------------------- set-up

AiDriver::AiDriver(std::shared_ptr<const RacingLine> line, float skill, uint64_t seed) : random_(seed) {
  SetSkill(skill);
  SetLine(std::move(line));
}

void AiDriver::SetLine(std::shared_ptr<const RacingLine> line) {
  line_ = std::move(line);
  tracker_ = ProgressTracker{};
  if (line_ && !line_->IsValid()) Log::Line("aivehicle: the driver was given an empty racing line; it will not drive");
  RebuildProfile();
}

void AiDriver::SetSkill(float skill) {
  if (!std::isfinite(skill)) skill = 0.5f;
  skill_ = Clamp01(skill);
  traits_ = SkillTraits::For(skill_);
}

void AiDriver::SetCarLimits(const CarLimits& limits) {
  limits_ = limits;
  limitsSet_ = true;
  brakeSeenMps2_ = limits_.brakeDecelMps2 * kFirstBrakeTrust;
  gripSeen_ = limits_.grip * kFirstGripTrust;
}

void AiDriver::RebuildProfile() {
  profile_ = SpeedProfile{};
  if (line_ && line_->IsValid()) profile_ = SpeedProfile(*line_, kGravity);
}

RivalPace RivalPace::ForDifficulty(int difficulty) {
  RivalPace p;
  if (difficulty == 0) {
    // Easy: a novice's pace and wobble, easing off early when ahead and never pushing to catch up.
    p.skillShift = -0.35f;
    p.easeOffAhead = 0.2f;
    p.pushBehind = 0.0f;
    p.paceScale = 0.8f;
  } else if (difficulty == 2) {
    // Hard: nearer the limit, a steadier line and braking later, daring nearly all the grip it has seen,
    // never easing off when ahead and pushing harder behind.
    p.skillShift = 0.2f;
    p.easeOffAhead = 0.0f;
    p.pushBehind = 0.08f;
    p.paceScale = 1.06f;
    p.gripCap = 0.99f;
  }
  return p;
}

float AiDriver::PaceFactor() const {
  if (!hasGapToPlayer_) return pace_.paceScale;
  const float gap = gapToPlayerMeters_;
  // Far ahead: ease off (7% at most at Normal); far behind: push (4%). Within 25-30 m nothing changes.
  float factor = 1.0f;
  if (gap > 25.0f) factor = 1.0f - pace_.easeOffAhead * Clamp01((gap - 25.0f) / 100.0f);
  else if (gap < -30.0f) factor = 1.0f + pace_.pushBehind * Clamp01((-gap - 30.0f) / 100.0f);
  return factor * pace_.paceScale;
}

void AiDriver::ResetWatchdogs(const Progress& p) {
  blockedSeconds_ = 0.0f;
  upsideDownSeconds_ = 0.0f;
  watchdogSeconds_ = 0.0f;
  watchdogBestMeters_ = p.totalMeters - p.gapMeters;
}

void AiDriver::Relocate(const glm::vec3& positionWorld) {
  if (line_ && line_->IsValid()) tracker_.Update(*line_, positionWorld);
  ResetWatchdogs(tracker_.progress());
  mode_ = DriverMode::Racing;
  reverseSeconds_ = 0.0f;
  last_ = VehicleControls{};
  hasLastYaw_ = false;
  hasLastSpeed_ = false;
  yawRateRps_ = steadyYawRateRps_ = yawIntegral_ = 0.0f;
}

std::optional<Placement> AiDriver::TakeRespawn() {
  std::optional<Placement> p = pendingRespawn_;
  pendingRespawn_.reset();
  return p;
}

// ---------------------------------------------------------------------------------------------- the step

bool AiDriver::Drive(const vehicle::RaycastCar& car, VehicleControls& out, float dt) {
  if (!limitsSet_ || !(limitsFor_ == car.Body())) {
    SetCarLimits(CarLimits::From(car.Profile()));
    limitsFor_ = car.Body();
  }
  if (groundWorld_ && groundIgnore_.IsNull()) groundIgnore_ = car.Body();
  CarState s;
  s.positionWorld = car.Position();
  s.rotationWorld = car.Rotation();
  s.velocityMps = car.VelocityMps();
  s.wheelsInContact = car.WheelsInContact();
  s.held = car.IsHeld();
  return Drive(s, out, dt);
}

bool AiDriver::Step(vehicle::RaycastCar& car, VehicleControls& out, float dt) {
  const bool driving = Drive(car, out, dt);
  if (auto placement = TakeRespawn()) {
    car.Reset(placement->positionWorld, placement->yawRadians);
    Relocate(placement->positionWorld);
    out = VehicleControls{};
  }
  return driving;
}

bool AiDriver::Drive(const CarState& s, VehicleControls& out, float dt) {
  out = VehicleControls{};
  if (!line_ || !line_->IsValid() || !(dt > 0.0f)) {
    mode_ = DriverMode::Idle;
    targetSpeedMps_ = 0.0f;
    return false;
  }
  const Progress& progress = tracker_.Update(*line_, s.positionWorld);

  if (s.held) {
    // Held on the grid or with the engine off: standing still is expected, not a fault.
    mode_ = DriverMode::Idle;
    out.brake = 1.0f;
    last_ = out;
    targetSpeedMps_ = 0.0f;
    ResetWatchdogs(progress);
    return true;
  }
  if (mode_ == DriverMode::Idle) {
    mode_ = DriverMode::Racing;
    ResetWatchdogs(progress);
  }

  const Motion motion = SenseMotion(s, dt);
  if (WatchdogTripped(progress, motion, dt)) {
    RequestRespawn();
    out.brake = 1.0f;
    last_ = out;
    return true;
  }
  LearnBraking(s, motion.forwardSpeedMps, dt);

  steerNoise_ = Wander(steerNoise_, traits_.steerNoise, 0.6f, dt, random_);
  paceNoise_ = Wander(paceNoise_, traits_.paceNoise, 4.0f, dt, random_);

  VehicleControls want;
  if (mode_ == DriverMode::Reversing) {
    Reverse(motion, dt, want);
  } else {
    Race(s, progress, motion, dt, want);
  }
  Pedals(want, dt, out);
  return true;
}

AiDriver::Motion AiDriver::SenseMotion(const CarState& s, float dt) {
  Motion m;
  const glm::vec3 fwd = s.rotationWorld * glm::vec3(0.0f, 0.0f, -1.0f);
  m.up = s.rotationWorld * glm::vec3(0.0f, 1.0f, 0.0f);
  m.forwardSpeedMps = glm::dot(s.velocityMps, fwd);
  m.speedMps = glm::length(s.velocityMps);
  // Turning rate to the right, measured from the heading between steps and smoothed over a few of them.
  const float yaw = std::atan2(-fwd.x, -fwd.z);
  if (hasLastYaw_) {
    const float raw = -mud::RemainderOf(yaw - lastYawRad_, 2.0f * glm::pi<float>()) / dt;
    yawRateRps_ += (raw - yawRateRps_) * std::min(1.0f, dt / 0.03f);
    // Bumps rock the heading; what the tyres hold through a bend shows over a fifth of a second.
    steadyYawRateRps_ += (raw - steadyYawRateRps_) * std::min(1.0f, dt / 0.2f);
  }
  lastYawRad_ = yaw;
  hasLastYaw_ = true;
  return m;
}

bool AiDriver::WatchdogTripped(const Progress& progress, const Motion& motion, float dt) {
  upsideDownSeconds_ = motion.up.y < 0.3f ? upsideDownSeconds_ + dt : 0.0f;
  // Headway counts both ways of getting somewhere: along the line, and back towards it from off the track.
  const float headway = progress.totalMeters - progress.gapMeters;
  if (headway > watchdogBestMeters_ + kNoProgressMeters) {
    watchdogBestMeters_ = headway;
    watchdogSeconds_ = 0.0f;
  } else {
    watchdogSeconds_ += dt;
  }
  return upsideDownSeconds_ > kUpsideDownSeconds || watchdogSeconds_ > kNoProgressSeconds;
}

void AiDriver::LearnBraking(const CarState& s, float forwardSpeed, float dt) {
  // Learn how hard the car really stops on this ground: bumps and loose dirt give less than its data says.
  // Wheels bouncing off the ground count: they are part of why it stops worse.
  // Braking force follows the pedal, so part braking shows what full braking would give.
  if (hasLastSpeed_ && last_.brake >= 0.5f && last_.throttle == 0.0f && s.wheelsInContact >= 1 &&
      forwardSpeed > 4.0f && mode_ == DriverMode::Racing) {
    const float measured = (lastForwardSpeed_ - forwardSpeed) / dt / last_.brake;
    // Quick to believe it stops worse than hoped, slower to believe it stops better.
    const float memory = measured < brakeSeenMps2_ ? 0.5f * kBrakeLearnSeconds : 1.5f * kBrakeLearnSeconds;
    brakeSeenMps2_ += (measured - brakeSeenMps2_) * std::min(1.0f, dt / memory);
    brakeSeenMps2_ = std::clamp(brakeSeenMps2_, 0.3f * limits_.brakeDecelMps2, 1.2f * limits_.brakeDecelMps2);
  }
  lastForwardSpeed_ = forwardSpeed;
  hasLastSpeed_ = true;
}

void AiDriver::Reverse(const Motion& motion, float dt, VehicleControls& want) {
  // Back off with the wheels turned so the nose swings towards the line (the car engages reverse itself
  // when the brake is held at a standstill).
  reverseSeconds_ -= dt;
  want.brake = 1.0f;
  want.steer = reverseSteer_;
  yawIntegral_ = 0.0f;
  targetSpeedMps_ = 0.0f;
  const bool stoppedBackwards = reverseSeconds_ < kReverseSeconds - 0.8f && motion.speedMps < 0.3f;
  if (reverseSeconds_ <= 0.0f || stoppedBackwards) {
    mode_ = DriverMode::Racing;
    blockedSeconds_ = 0.0f;
  }
}

void AiDriver::Race(const CarState& s, const Progress& progress, const Motion& motion, float dt, VehicleControls& want) {
  const float forwardSpeed = motion.forwardSpeedMps;
  float speedCap = limits_.topSpeedMps;
  const float offsetTarget = ChooseOffset(s, forwardSpeed, speedCap);
  const float maxMove = kOffsetRateMps * dt;
  offsetMeters_ += std::clamp(offsetTarget - offsetMeters_, -maxMove, maxMove);

  float headingError = 0.0f;
  const float pursuit = PursuitSteer(s, forwardSpeed, dt, headingError);
  want.steer = std::clamp(pursuit + steerNoise_, -1.0f, 1.0f);

  const float v = PlanSpeed(progress, forwardSpeed, headingError, speedCap);
  targetSpeedMps_ = v;

  const float err = v - forwardSpeed;
  if (forwardSpeed < -0.5f) {
    want.throttle = 1.0f;  // rolling backwards: throttle stops it and selects a forward gear
  } else if (err > -1.25f) {
    want.throttle = Clamp01(0.5f + err * 0.4f) * traits_.throttleShare;
  } else if (forwardSpeed > 2.0f) {
    // Over the planned speed: brake hard at once, the profile already allows for the braking distance.
    want.brake = Clamp01(0.4f + (-err - 1.25f) * 0.6f);
  }

  // Pushing and going nowhere: something is in the way.
  const bool pushing = want.throttle > 0.5f && motion.speedMps < kBlockedSpeedMps && s.wheelsInContact > 0;
  blockedSeconds_ = pushing ? blockedSeconds_ + dt : std::max(0.0f, blockedSeconds_ - 2.0f * dt);
  if (blockedSeconds_ > kBlockedSeconds) {
    mode_ = DriverMode::Reversing;
    reverseSeconds_ = kReverseSeconds;
    reverseSteer_ = -SignOf(pursuit);
    blockedSeconds_ = 0.0f;
    ++reverses_;
  }
}

float AiDriver::PlanSpeed(const Progress& progress, float forwardSpeed, float headingError, float speedCap) {
  const float pace = PaceFactor() * (1.0f + paceNoise_);
  // Pushing never asks more of the tyres than 95% of their grip; bend speed goes with the root of grip.
  const float gripShare = std::min(traits_.gripShare * pace * pace, pace_.gripCap);
  const float top = limits_.topSpeedMps * std::min(1.0f, traits_.topSpeedShare * pace);
  const float look = progress.lapMeters + std::max(forwardSpeed, 0.0f) * traits_.brakeLeadSeconds;
  float v = profile_.SafeSpeedAt(look, gripSeen_ * gripShare, brakeSeenMps2_ * traits_.brakeShare, top);
  // Running wide of a bend: ease off until the car comes back to its line.
  const glm::vec3 here = line_->TangentAt(progress.lapMeters);
  const float bendSign = glm::dot(line_->TangentAt(progress.lapMeters + 8.0f), glm::vec3(-here.z, 0.0f, here.x));
  const float wide = (bendSign >= 0.0f ? -1.0f : 1.0f) * (progress.lateralMeters - offsetMeters_);
  if (wide > kWideMeters && std::fabs(bendSign) > 0.02f)
    v = std::min(v, std::max(forwardSpeed, 0.0f) * (1.0f - 0.08f * (wide - kWideMeters)));
  if (std::fabs(headingError) > kWideHeadingRad) {
    // Facing well off its path (after a spin or a recovery): turn round slowly.
    const float t = Clamp01((std::fabs(headingError) - kWideHeadingRad) / 0.7f);
    v = std::min(v, 24.0f - 18.0f * t);
  }
  // Never so slow it stalls in a bend; but a car in the way it cannot pass means stopping behind it.
  return std::min(std::max(v, 3.0f), speedCap);
}

void AiDriver::Pedals(const VehicleControls& want, float dt, VehicleControls& out) {
  // More lag for a rookie.
  const float k = std::min(1.0f, dt / traits_.reactionSeconds);
  out.steer = last_.steer + (want.steer - last_.steer) * k;
  out.throttle = last_.throttle + (want.throttle - last_.throttle) * k;
  out.brake = last_.brake + (want.brake - last_.brake) * k;
  // A pedal fading out must not overlap the other one: the car would read throttle and brake together.
  if (want.throttle > 0.0f && want.brake == 0.0f) out.brake = 0.0f;
  if (want.brake > 0.0f && want.throttle == 0.0f) out.throttle = 0.0f;
  out.handbrake = 0.0f;
  out.nitro = false;
  out = out.Clamped();
  last_ = out;
}

// ---------------------------------------------------------------------------------------------- steering

float AiDriver::PursuitSteer(const CarState& s, float forwardSpeed, float dt, float& headingError) {
  const RacingLine& line = *line_;
  const glm::vec3 fwd = HorizontalUnit(s.rotationWorld * glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, 0.0f, -1.0f));
  const glm::vec3 right(-fwd.z, 0.0f, fwd.x);
  const glm::vec3 rearAxle = Horizontal(s.positionWorld) - fwd * (0.5f * limits_.wheelbaseMeters);
  const float speed = std::fabs(forwardSpeed);
  const float lookAhead =
      std::clamp(kLookAheadBaseMeters + kLookAheadSeconds * speed, kLookAheadMinMeters, kLookAheadMaxMeters);
  const float d = tracker_.progress().lapMeters + lookAhead;
  const glm::vec3 target = Horizontal(line.PointAt(d) + line.RightAt(d) * offsetMeters_);
  const glm::vec3 toTarget = target - rearAxle;
  const float distance = std::max(glm::length(toTarget), 1.0f);
  const float alpha = std::atan2(glm::dot(toTarget, right), glm::dot(toTarget, fwd));  // positive: to the right
  headingError = alpha;
  if (std::fabs(alpha) > glm::half_pi<float>()) {
    yawIntegral_ = 0.0f;
    return SignOf(alpha);
  }
  // The circle through the target point, and the front wheel angle that drives it.
  const float curvature = 2.0f * std::sin(alpha) / distance;
  float wheelAngle = std::atan(limits_.wheelbaseMeters * curvature);
  if (s.wheelsInContact >= 2 && forwardSpeed > 2.0f) {
    const float wantedYawRate = forwardSpeed * curvature;
    const float yawRateError = wantedYawRate - yawRateRps_;
    LearnCornering(s, forwardSpeed, wantedYawRate, dt);
    yawIntegral_ = std::clamp(yawIntegral_ + kYawRateIntegralGain * yawRateError * dt, -kYawRateIntegralMaxRad,
                              kYawRateIntegralMaxRad);
    wheelAngle += kYawRateGain * yawRateError + yawIntegral_;
  } else {
    yawIntegral_ *= std::max(0.0f, 1.0f - 2.0f * dt);
  }
  const float fade = Clamp01(speed / kSteerFadeSpeedMps);
  const float lock = limits_.maxSteerRad * (1.0f + (limits_.highSpeedSteerFactor - 1.0f) * fade);
  return std::clamp(wheelAngle / lock, -1.0f, 1.0f);
}

// Learn how hard the car really corners on this ground. Asked for more turn than it gives for a while (the
// yaw-rate integral at its bound), what it does give is its limit; turning harder than believed proves more.
void AiDriver::LearnCornering(const CarState& s, float forwardSpeed, float wantedYawRate, float dt) {
  if (s.wheelsInContact < 3 || forwardSpeed < 5.0f) return;
  const float wantedG = std::fabs(forwardSpeed * wantedYawRate) / kGravity;
  const float gotG = std::fabs(forwardSpeed * steadyYawRateRps_) / kGravity;
  const bool sameWay = wantedYawRate * steadyYawRateRps_ >= 0.0f;
  if (wantedG < 0.3f || !sameWay) return;
  const bool atLimit = gotG < 0.85f * wantedG && std::fabs(yawIntegral_) > 0.9f * kYawRateIntegralMaxRad;
  if (atLimit) {
    gripSeen_ += (gotG - gripSeen_) * std::min(1.0f, dt / kGripLearnSeconds);
  } else if (gotG > gripSeen_) {
    gripSeen_ += (gotG - gripSeen_) * std::min(1.0f, dt / (3.0f * kGripLearnSeconds));
  }
  gripSeen_ = std::clamp(gripSeen_, 0.35f * limits_.grip, limits_.grip);
}

// ---------------------------------------------------------------------------------------------- overtaking

float AiDriver::ChooseOffset(const CarState& s, float forwardSpeed, float& speedCap) {
  const RacingLine& line = *line_;
  const Progress& me = tracker_.progress();
  const float usable = std::max(0.0f, 0.5f * line.WidthAt(me.lapMeters) - limits_.halfWidthMeters - kEdgeMarginMeters);
  float target = std::clamp(laneOffsetMeters_, -usable, usable);
  if (others_.empty()) {
    passSide_ = 0;
    return target;
  }

  const float lookRange = std::clamp(8.0f + 2.0f * forwardSpeed, 8.0f, 60.0f);
  const float clearance = 2.0f * limits_.halfWidthMeters + kSideClearanceMeters;
  const float bodyLength = limits_.lengthMeters;
  float nearestAhead = lookRange + 1.0f;
  bool passing = false;
  std::optional<glm::vec3> myTangent;  // the line's direction where we are, once a car needs it
  for (const OtherCar& other : others_) {
    const glm::vec3 rel = Horizontal(other.positionWorld - s.positionWorld);
    if (glm::dot(rel, rel) > (lookRange + 10.0f) * (lookRange + 10.0f)) continue;
    LineProjection p;
    const bool known = other.lineMeters >= 0.0f;
    if (known) {
      p.distanceMeters = other.lineMeters;
      p.lateralMeters = other.lateralMeters;
      p.gapMeters = std::fabs(other.lateralMeters);
    } else {
      // Search only round where it roughly is: its distance ahead along our heading of the line.
      if (!myTangent) myTangent = line.TangentAt(me.lapMeters);
      const float roughGap = glm::dot(rel, *myTangent);
      // A car whose place on the line is sure to be well behind us or past what we look at, as the checks
      // below would find it, is passed over without the search.
      if (const auto [nearest, farthest] = line.NearReach(me.lapMeters + roughGap, 8.0f, 8.0f);
          !line.closedLoop() && (line.Delta(me.lapMeters, farthest) < -bodyLength - kAlongsideMarginMeters ||
                                 line.Delta(me.lapMeters, nearest) > lookRange))
        continue;
      p = line.ProjectNear(other.positionWorld, me.lapMeters + roughGap, 8.0f, 8.0f);
    }
    if (p.gapMeters > 0.5f * line.WidthAt(p.distanceMeters) + 3.0f) continue;  // off the track, not in the way
    const float gap = line.Delta(me.lapMeters, p.distanceMeters);
    if (gap < -bodyLength - kAlongsideMarginMeters || gap > lookRange) continue;

    if (std::fabs(gap) < bodyLength + kAlongsideMarginMeters) {
      // Alongside, or just past it: stay on our side of it with a car's width between us, and do not cut
      // across its nose until well clear.
      const float away = me.lateralMeters >= p.lateralMeters ? 1.0f : -1.0f;
      const float keep = p.lateralMeters + away * clearance;
      target = std::clamp(away > 0.0f ? std::max(target, keep) : std::min(target, keep), -usable, usable);
      continue;
    }
    if (gap > nearestAhead) continue;  // the nearest car ahead decides
    const float otherAlong = glm::dot(other.velocityMps, known ? line.TangentAt(p.distanceMeters) : p.tangentWorld);
    const float closing = forwardSpeed - otherAlong;
    if (closing < 0.5f && gap > 12.0f) continue;  // pulling away from us
    nearestAhead = gap;
    if (std::fabs(p.lateralMeters - target) >= clearance) continue;  // our path already clears it
    // A slot beside it, pulled in from the edge if need be; still a slot while a car's width and a little
    // stays between the two.
    const float squeeze = 2.0f * limits_.halfWidthMeters + kSqueezeMeters;
    const float rightSlot = std::min(p.lateralMeters + clearance, usable);
    const float leftSlot = std::max(p.lateralMeters - clearance, -usable);
    const bool rightFree = rightSlot - p.lateralMeters >= squeeze;
    const bool leftFree = p.lateralMeters - leftSlot >= squeeze;
    passing = true;
    // Once committed to a side, keep to it while it stays open: swapping sides mid-pass loses the most.
    // Slowing to its pace only matters while the two overlap sideways; already beside it, carry on past.
    const bool besideNow = std::fabs(me.lateralMeters - p.lateralMeters) >= squeeze;
    const auto tuckIn = [&] {
      if (besideNow) return;
      speedCap = std::min(speedCap, std::max(otherAlong, 0.0f) + std::max(0.0f, gap - bodyLength - 4.0f) * 0.5f);
    };
    if (passSide_ > 0 && rightFree) {
      target = rightSlot;
    } else if (passSide_ < 0 && leftFree) {
      target = leftSlot;
    } else if (passSide_ != 0 && gap < kReplanGapMeters) {
      // The gap it was going for closed, too near to cross behind it: hold the side and wait for room.
      target = passSide_ > 0 ? rightSlot : leftSlot;
      tuckIn();
    } else if (rightFree && (!leftFree || std::fabs(rightSlot - me.lateralMeters) <= std::fabs(leftSlot - me.lateralMeters))) {
      target = rightSlot;
      passSide_ = 1;
    } else if (leftFree) {
      target = leftSlot;
      passSide_ = -1;
    } else {
      // No room to pass: tuck in behind and match its pace.
      passSide_ = 0;
      tuckIn();
    }
  }
  if (!passing) passSide_ = 0;
  return target;
}

// ---------------------------------------------------------------------------------------------- respawn

Placement AiDriver::RespawnPlacement(float lapMeters) const {
  const RacingLine& line = *line_;
  float d = line.Wrap(lapMeters + kRespawnRepeatStepMeters * float(respawnsHere_));
  // Never on top of another car: move on along the line until the spot is clear.
  const float clear = limits_.lengthMeters + 2.0f;
  for (int attempt = 0; attempt < 20; ++attempt) {
    const glm::vec3 spot = line.PointAt(d);
    const bool taken = std::any_of(others_.begin(), others_.end(), [&](const OtherCar& o) {
      const glm::vec3 gap = Horizontal(o.positionWorld - spot);
      return glm::dot(gap, gap) < clear * clear;
    });
    if (!taken) break;
    d = line.Wrap(d + 0.5f * clear);
  }
  const glm::vec3 onLine = line.PointAt(d);
  float groundY = onLine.y;
  if (groundWorld_) {
    RayQuery q;
    q.ignore = groundIgnore_;
    if (auto hit = groundWorld_->Raycast(onLine + glm::vec3(0.0f, 20.0f, 0.0f), onLine - glm::vec3(0.0f, 40.0f, 0.0f), q))
      groundY = hit->pointWorld.y;
  }
  return Placement{glm::vec3(onLine.x, groundY + limits_.rideHeightMeters + kRespawnLiftMeters, onLine.z), line.YawAt(d)};
}

void AiDriver::RequestRespawn() {
  const Progress& p = tracker_.progress();
  // Stuck again where the last respawn put it: the line itself is blocked there, so move on past it.
  respawnsHere_ = std::fabs(p.totalMeters - lastRespawnMeters_) < kSamePlaceMeters ? respawnsHere_ + 1 : 0;
  lastRespawnMeters_ = p.totalMeters;
  pendingRespawn_ = RespawnPlacement(p.lapMeters);
  ++respawns_;
  mode_ = DriverMode::Racing;
  reverseSeconds_ = 0.0f;
  ResetWatchdogs(p);
  last_ = VehicleControls{};
  hasLastYaw_ = false;
  hasLastSpeed_ = false;
  yawRateRps_ = steadyYawRateRps_ = yawIntegral_ = 0.0f;
}

}  // namespace mud::ai
