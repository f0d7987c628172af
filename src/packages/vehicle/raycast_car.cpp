// Raycast car: suspension, tyres, engine and aids as forces on one rigid body, once per physics step.
//
// Sections: tuning constants · derived tuning · construction and reset · per-step update (nitro push,
// steering, gearbox, then the stages wheel casts → suspension → drive → tyre forces → aero → aids → wheel
// poses, and the safe point) · readings.
//
// The tyres use a stability-first model: each force is capped by the force that would cancel the slide in
// one step, so nothing oscillates at low speed, and below walking pace the tyres also cancel the pull of
// gravity along the ground, so a parked or held car stays put on a slope instead of creeping.
#include "packages/vehicle/raycast_car.h"

#include "engine/core/log.h"
#include "engine/core/rounding.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtx/norm.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace mud::vehicle {

namespace {

// ---------------------------------------------------------------------------------------------- constants

constexpr glm::vec3 kWorldUp{0.0f, 1.0f, 0.0f};
constexpr float kRpmPerRadPerSecond = 60.0f / (2.0f * glm::pi<float>());

// Engine and gearbox.
constexpr float kDrivetrainEfficiency = 0.85f;
// Drive fades to nothing over the last 4% below the redline: the rev limiter, smooth so top speed is a
// steady ceiling rather than a buzz.
constexpr float kLimiterBand = 0.04f;
// Top gear meets the top speed at this share of the redline, in the middle of the limiter band, where the
// drag (sized in DeriveTuning) balances the faded drive.
constexpr float kTopSpeedRpmShare = 0.98f;
constexpr float kShiftUpRpmShare = 0.92f;  // below the limiter, so lower gears never sit on it
constexpr float kShiftCooldownSeconds = 0.5f;  // no hunting between gears over bumps
// Launch: the clutch lets the engine sit near its strong range while the wheels are slow.
constexpr float kClutchRpmShare = 0.45f;
constexpr float kEngineBrakeG = 0.05f;  // coasting deceleration at the redline
constexpr float kReverseDwellSeconds = 0.25f;  // brake held this long at a standstill engages reverse

// Steering: speed-sensitive lock, rate-limited so a keyboard's -1/0/1 feels like a hand on the wheel.
constexpr float kSteerFadeSpeedMps = 30.0f;
constexpr float kSteerRateRadPerSecond = 2.5f;
constexpr float kSteerReturnRateRadPerSecond = 4.0f;

// Tyres.
constexpr float kPeakSlipRad = 0.14f;       // lateral grip peaks at about 8 degrees of slip
constexpr float kSlideGripShare = 0.8f;     // and falls to this share when fully sideways: slides stay catchable
constexpr float kLockedGripShare = 0.75f;   // a locked (handbraked) wheel slides on this share of grip
constexpr float kHoldSpeedMps = 0.6f;       // below this with no drive the tyres hold the car still
constexpr float kHoldGain = 0.5f;           // share of the slide cancelled per step while holding
constexpr float kRollingResistance = 0.015f;
// Soft ground's extra drag builds up with speed to its full value here, so a car stopped on grass can
// still pull away while a fast one ploughs.
constexpr float kSoftDragFullSpeedMps = 10.0f;
constexpr float kSoftDragSideways = 2.5f;  // a tyre pushed sideways digs in harder than one that rolls
// Tyre forces act this share of the way from the contact patch up to the centre of mass: a car that
// leans less in corners and does not trip over its own tyres on bumps.
constexpr float kRollInfluence = 0.35f;
constexpr float kBumpStopFactor = 12.0f;    // bump stop stiffness relative to the spring
constexpr float kReboundDampingFactor = 1.6f;
constexpr float kMaxWheelLoadG = 4.0f;      // cap per wheel, in car weights, for hard landings

// Aids.
constexpr float kAirLevelRate = 3.0f;        // rad/s² per radian of tilt while airborne
constexpr float kAirLevelMax = 6.0f;         // rad/s²
constexpr float kAirSpinDamping = 1.5f;      // 1/s on pitch and roll spin while airborne
constexpr float kAirYawAccel = 2.5f;         // rad/s² of steering in the air
constexpr float kTipAidStartRad = 0.55f;     // ~31 degrees of lean on the wheels before the aid helps
constexpr float kTipAidRate = 12.0f;         // rad/s² per radian beyond that
constexpr float kTipAidDamping = 3.0f;       // 1/s on the tipping spin

// Collision hull: its bottom sits this share of the body height above the body's bottom.
constexpr float kHullRaise = 0.3f;

// Stuck on its side or roof and nearly still for a moment: roll it back onto its wheels.
constexpr float kStuckTiltRad = 1.0f;        // ~57 degrees
constexpr float kStuckSpeedMps = 3.0f;
constexpr float kStuckSeconds = 1.0f;
constexpr float kStuckRightRate = 8.0f;      // rad/s² per radian of tilt
constexpr float kStuckRightMax = 14.0f;      // rad/s²

// Traction control: drive may ask this much more than the grip left after cornering, so a full-throttle
// corner gives a little wheelspin and a controllable slide rather than a spin.
constexpr float kTractionSlack = 1.15f;

// Stability assist: on the ground, yaw beyond what the steering asks for (plus a margin) is damped, so a
// full-lock flick over bumps ends in a slide, not a spin. Off while the handbrake is pulled: drifts stay.
constexpr float kYawAssistMargin = 0.35f;    // rad/s of free over-rotation
constexpr float kYawAssistRate = 4.0f;       // 1/s
constexpr float kYawAssistMax = 3.0f;        // rad/s²

// Safe points: grounded on three wheels or more, near level, not spinning, for a moment.
constexpr float kSafeUpDot = 0.9f;
constexpr float kSafeYawRate = 1.0f;
constexpr float kSafeSettleSeconds = 0.5f;

float Sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

float Approach(float value, float target, float maxStep) {
  return value < target ? std::min(value + maxStep, target) : std::max(value - maxStep, target);
}

// Adds up to `push` against the motion `v` to the force `f`, without opposing the motion by more than
// `stop` (the force that cancels it in one step) in all.
float AddOpposing(float f, float v, float push, float stop) {
  const float room = std::max(stop + Sign(v) * f, 0.0f);
  return f - Sign(v) * std::min(push, room);
}

float LimiterFactor(float rpm, float redline) {
  return std::clamp((redline - rpm) / (kLimiterBand * redline), 0.0f, 1.0f);
}

// Lateral grip curve against slip angle: linear to the peak, then easing down to the sliding share.
float LateralCurve(float slipRad) {
  const float a = std::fabs(slipRad);
  if (a <= kPeakSlipRad) return a / kPeakSlipRad;
  const float t = std::min((a - kPeakSlipRad) / 0.5f, 1.0f);
  return 1.0f - (1.0f - kSlideGripShare) * t;
}

// Mass that a push along `dir` at arm `r` from the centre of mass meets, rotation included.
float EffectiveMass(float invMass, const glm::mat3& invInertia, const glm::vec3& r, const glm::vec3& dir) {
  const glm::vec3 rxd = glm::cross(r, dir);
  const float k = invMass + glm::dot(rxd, invInertia * rxd);
  return k > 0.0f ? 1.0f / k : 0.0f;
}

CarTuning DeriveTuning(const CarProfile& profile, float gravity) {
  CarTuning t;
  const BodySpec& b = profile.body;
  t.chassisHalfExtents = glm::vec3(b.widthM, b.heightM, b.lengthM) * 0.5f;
  const float groundY = -t.chassisHalfExtents.y - b.groundClearanceM;  // flat ground at rest, car frame
  t.centerOfMassLocal = glm::vec3(0.0f, groundY + b.comHeightM, 0.0f);
  t.wheelRadius = b.wheelRadiusM;
  t.restLength = profile.suspension.restLengthM;
  t.travel = profile.suspension.travelM;
  t.rayLength = t.restLength + t.wheelRadius;

  const float cornerMass = profile.massKg * 0.25f;
  const float omega = 2.0f * glm::pi<float>() * profile.suspension.frequencyHz;
  t.springNpm = cornerMass * omega * omega;
  t.damperNspm = 2.0f * profile.suspension.dampingRatio * std::sqrt(t.springNpm * cornerMass);
  t.antiRollNpm = profile.suspension.antiRollNpm;
  // Hardpoints sit so that, sagged under the car's weight, the wheels meet flat ground at the clearance.
  const float sag = std::min(gravity / (omega * omega), 0.9f * t.travel);
  const float hardY = groundY + t.wheelRadius + (t.restLength - sag);
  const float x = b.trackM * 0.5f, z = b.wheelbaseM * 0.5f;
  t.hardpointsLocal = {glm::vec3(-x, hardY, -z), glm::vec3(x, hardY, -z), glm::vec3(-x, hardY, z),
                       glm::vec3(x, hardY, z)};

  t.peakTorqueNm = PeakTorqueNm(profile.engine);
  t.topSpeedMps = profile.topSpeedKmh / 3.6f;
  const float redline = profile.engine.redlineRpm;
  const float topRatio = profile.gearbox.forwardRatios.empty() ? 1.0f : profile.gearbox.forwardRatios.back();
  t.finalDrive = kTopSpeedRpmShare * (redline / kRpmPerRadPerSecond) * t.wheelRadius / (t.topSpeedMps * topRatio);
  // Size the drag so the faded drive at the top speed just matches drag plus rolling resistance there.
  const float rpmTop = kTopSpeedRpmShare * redline;
  const float driveTop = t.peakTorqueNm * TorqueFactorAt(profile.engine, rpmTop) * LimiterFactor(rpmTop, redline) *
                         topRatio * t.finalDrive * kDrivetrainEfficiency / t.wheelRadius;
  const float v2 = t.topSpeedMps * t.topSpeedMps;
  const float rolling = kRollingResistance * (profile.massKg * gravity + profile.handling.downforce * v2);
  t.dragCoefficient = std::max(0.0f, (driveTop - rolling) / v2);
  if (driveTop <= rolling)
    Log::Line("vehicle: " + profile.name + " has too little power to reach its top speed; it will fall short");

  t.brakeForceN = profile.handling.brakeDecelG * profile.massKg * gravity;
  t.maxSteerRad = glm::radians(profile.handling.steerAngleDeg);
  t.shiftUpRpm = kShiftUpRpmShare * redline;
  switch (profile.handling.drive) {
    case DriveLayout::Rear: t.frontDriveShare = 0.0f; break;
    case DriveLayout::Front: t.frontDriveShare = 1.0f; break;
    case DriveLayout::All: t.frontDriveShare = 0.4f; break;  // a rear bias keeps all-wheel drive lively
  }
  return t;
}

// Chassis: the body box, with the centre of mass lowered below it.
BodyDef ChassisDef(const CarProfile& profile, const CarTuning& t, const glm::vec3& positionWorld, float yaw,
                   uint64_t userId) {
  BodyDef def;
  // The hull that collides is the upper part of the body, a little narrower: bumps under the car are the
  // wheels' business, and a full-depth box would catch crests and trip the car over.
  const glm::vec3 hull(t.chassisHalfExtents.x * 0.92f, t.chassisHalfExtents.y * (1.0f - kHullRaise),
                       t.chassisHalfExtents.z * 0.96f);
  def.shape = Shape::Compound({Shape::Box(hull).At(glm::vec3(0.0f, t.chassisHalfExtents.y * kHullRaise, 0.0f))});
  def.massKg = profile.massKg;
  def.positionWorld = positionWorld;
  def.rotationWorld = YawRotation(yaw);
  def.centerOfMassLocal = t.centerOfMassLocal;
  // Heavier against roll and pitch than the box alone: wheels and axles hang low and wide.
  def.inertiaScale = glm::vec3(1.5f, 1.0f, 1.3f);
  def.friction = 0.25f;  // body on the ground slides rather than grips, so a scraping car slews, not vaults
  def.angularDamping = 0.05f;
  def.allowSleep = false;  // a sleeping chassis ignores the engine
  def.userId = userId;
  def.tag = "Car";  // the body's own label; which car it is for the race is its object's tag
  return def;
}

}  // namespace

glm::quat YawRotation(float yawRadians) { return glm::angleAxis(yawRadians, kWorldUp); }

std::optional<RayHit> WorldWheelRaycaster::Cast(const glm::vec3& fromWorld, const glm::vec3& toWorld, BodyId chassis) {
  RayQuery q;
  q.ignore = chassis;
  return world_.Raycast(fromWorld, toWorld, q);
}

// ---------------------------------------------------------------------------------------------- construction

RaycastCar::RaycastCar(PhysicsWorld& world, const CarProfile& profile, const glm::vec3& positionWorld, float yawRadians,
                       uint64_t userId, WheelRaycaster* raycaster)
    : world_(world),
      spec_(profile),
      tuning_(DeriveTuning(profile, std::max(0.1f, -world.Gravity().y))),
      worldRays_(world),
      rays_(raycaster ? raycaster : &worldRays_) {
  if (spec_.gearbox.forwardRatios.empty()) spec_.gearbox.forwardRatios = DefaultCarProfile().gearbox.forwardRatios;
  body_ = world_.CreateBody(ChassisDef(spec_, tuning_, positionWorld, yawRadians, userId));
  safePoint_ = SafePoint{positionWorld, yawRadians};
  ClearMotionState();
}

RaycastCar::~RaycastCar() { world_.Destroy(body_); }

void RaycastCar::ClearMotionState() {
  steerAngleRad_ = 0.0f;
  gear_ = held_ ? 0 : 1;
  engineRpm_ = spec_.engine.idleRpm;
  engineLoad_ = 0.0f;
  shiftTimer_ = shiftCooldown_ = reverseTimer_ = 0.0f;
  safeTimer_ = 0.0f;
  stuckSeconds_ = 0.0f;
  for (WheelState& w : wheels_) {
    const float spin = w.spinAngleRad;
    w = WheelState{};
    w.spinAngleRad = spin;
    w.suspensionLengthMeters = tuning_.restLength;
  }
  wheelPosesPending_ = false;  // drawn where a fresh wheel state puts them, as before the car first steps
}

void RaycastCar::Reset(const glm::vec3& positionWorld, float yawRadians) {
  world_.SetTransform(body_, positionWorld, YawRotation(yawRadians));
  world_.SetLinearVelocity(body_, glm::vec3(0.0f));
  world_.SetAngularVelocity(body_, glm::vec3(0.0f));
  ClearMotionState();
}

void RaycastCar::RightInPlace(float liftMeters) { PlaceOnGround(Position(), YawRadians(), liftMeters); }

void RaycastCar::PlaceOnGround(const glm::vec3& p, float yawRadians, float liftMeters) {
  // Ride height above the ground under the car: body centre = ground + half height + clearance.
  const float rideHeight = tuning_.chassisHalfExtents.y + spec_.body.groundClearanceM;
  RayQuery q;
  q.ignore = body_;
  const auto ground = world_.Raycast(p + kWorldUp * 4.0f, p - kWorldUp * 50.0f, q);
  const float y = ground ? ground->pointWorld.y + rideHeight + liftMeters : p.y + liftMeters;
  Reset(glm::vec3(p.x, y, p.z), yawRadians);
}

void RaycastCar::ResetToSafePoint() { Reset(safePoint_.positionWorld + kWorldUp * 0.3f, safePoint_.yawRadians); }

void RaycastCar::SetHeld(bool held) {
  if (held == held_) return;
  held_ = held;
  gear_ = held ? 0 : 1;
  reverseTimer_ = 0.0f;
}

// ---------------------------------------------------------------------------------------------- per step

void RaycastCar::UpdateSteering(float steer, float forwardSpeed, float dt) {
  const float fade = std::clamp(std::fabs(forwardSpeed) / kSteerFadeSpeedMps, 0.0f, 1.0f);
  const float lock = tuning_.maxSteerRad * (1.0f + (spec_.handling.highSpeedSteerFactor - 1.0f) * fade);
  const float target = steer * lock;
  const bool returning = std::fabs(target) < std::fabs(steerAngleRad_) || target * steerAngleRad_ < 0.0f;
  const float rate = returning ? kSteerReturnRateRadPerSecond : kSteerRateRadPerSecond;
  steerAngleRad_ = Approach(steerAngleRad_, target, rate * dt);
}

void RaycastCar::UpdateGearbox(const VehicleControls& c, float forwardSpeed, float dt) {
  shiftTimer_ = std::max(0.0f, shiftTimer_ - dt);
  shiftCooldown_ = std::max(0.0f, shiftCooldown_ - dt);
  if (held_) {
    gear_ = 0;
    drivePedal_ = c.throttle;  // revs in neutral for the start line
    brakePedal_ = 1.0f;
    return;
  }
  if (gear_ == 0) gear_ = 1;

  // Brake at a standstill backs up; throttle at a standstill in reverse drives off forwards.
  const bool wantsReverse = gear_ >= 1 && c.brake > 0.1f && c.throttle < 0.05f && forwardSpeed < 0.5f;
  const bool wantsForward = gear_ < 0 && c.throttle > 0.1f && c.brake < 0.05f && forwardSpeed > -0.5f;
  if (wantsReverse || wantsForward) {
    reverseTimer_ += dt;
    if (reverseTimer_ >= kReverseDwellSeconds) {
      gear_ = wantsReverse ? -1 : 1;
      reverseTimer_ = 0.0f;
    }
  } else {
    reverseTimer_ = 0.0f;
  }
  drivePedal_ = gear_ < 0 ? c.brake : c.throttle;
  brakePedal_ = gear_ < 0 ? c.throttle : c.brake;

  if (gear_ < 1 || WheelsInContact() == 0 || shiftCooldown_ > 0.0f) return;
  const auto& ratios = spec_.gearbox.forwardRatios;
  const float wheelRpmPerRatio =
      std::fabs(forwardSpeed) / tuning_.wheelRadius * tuning_.finalDrive * kRpmPerRadPerSecond;
  const float rpm = wheelRpmPerRatio * ratios[gear_ - 1];
  if (gear_ < GearCount() && rpm > tuning_.shiftUpRpm) {
    ++gear_;
    shiftTimer_ = spec_.gearbox.shiftSeconds;
    shiftCooldown_ = kShiftCooldownSeconds;
  } else if (gear_ > 1) {
    // Down when the lower gear would still sit well under the upshift point: eager with the pedal down,
    // relaxed when cruising, and never straight back after an upshift.
    const float lowerRpm = wheelRpmPerRatio * ratios[gear_ - 2];
    const float keep = 0.55f + 0.25f * drivePedal_;
    if (lowerRpm < tuning_.shiftUpRpm * keep) {
      --gear_;
      shiftTimer_ = spec_.gearbox.shiftSeconds * 0.5f;
      shiftCooldown_ = kShiftCooldownSeconds;
    }
  }
}

void RaycastCar::FixedUpdate(const VehicleControls& controls, float dt) {
  if (!(dt > 0.0f) || !world_.IsValid(body_)) return;
  const VehicleControls c = controls.Clamped();
  ApplyNitroPush(c);

  Step step;
  step.dt = dt;
  step.controls = c;
  step.position = world_.Position(body_);
  step.rotation = world_.Rotation(body_);
  step.right = step.rotation * kCarRightLocal;
  step.up = step.rotation * kCarUpLocal;
  step.forward = step.rotation * kCarForwardLocal;
  step.centerOfMass = world_.CenterOfMassWorld(body_);
  step.velocity = world_.LinearVelocity(body_);
  step.invInertia = world_.InverseInertiaWorld(body_);
  step.gravity = world_.Gravity();
  step.forwardSpeed = glm::dot(step.velocity, step.forward);

  UpdateSteering(c.steer, step.forwardSpeed, dt);
  UpdateGearbox(c, step.forwardSpeed, dt);
  CastWheels(step);
  Suspension(step);
  Drive(step);
  TyreForces(step);
  Aero(step);
  ApplyAirAndRightingAids(c, dt);
  PlaceWheels(step);
  UpdateSafePoint(dt);
}

void RaycastCar::CastWheels(Step& s) {
  // One ray per wheel down the car's up axis, from its hardpoint.
  for (int i = 0; i < 4; ++i) {
    s.hardpointsWorld[i] = s.position + s.rotation * tuning_.hardpointsLocal[i];
    s.hits[i] = rays_->Cast(s.hardpointsWorld[i], s.hardpointsWorld[i] - s.up * tuning_.rayLength, body_);
  }
}

void RaycastCar::Suspension(Step& s) {
  const CarTuning& t = tuning_;
  const glm::vec3 up = s.up;
  std::array<float, 4>& compression = s.compression;
  std::array<float, 4>& force = s.loadN;
  for (int i = 0; i < 4; ++i) {
    WheelState& w = wheels_[i];
    const glm::vec3 hard = s.hardpointsWorld[i];
    const std::optional<RayHit>& hit = s.hits[i];
    // A ray that meets a wall edge-on does not hold the car up; the chassis collides with it instead.
    const bool touching = hit && hit->distanceMeters <= t.rayLength && glm::dot(hit->normalWorld, up) > 0.2f;
    w.inContact = touching;
    if (!touching) {
      w.suspensionLengthMeters = t.restLength;
      w.compression = 0.0f;
      w.loadN = 0.0f;
      w.groundUserId = 0;
      w.surface = GroundSurface{};
      continue;
    }
    ++s.contacts;
    w.contactPointWorld = hit->pointWorld;
    w.contactNormalWorld = hit->normalWorld;
    w.groundUserId = hit->userId;
    w.surface = surfaceMap_ ? surfaceMap_(hit->pointWorld.x, hit->pointWorld.z) : GroundSurface{};
    w.surface.gripFactor = std::clamp(w.surface.gripFactor, 0.05f, 2.0f);
    w.surface.rollingDragFactor = std::max(w.surface.rollingDragFactor, 0.0f);
    w.suspensionLengthMeters = std::clamp(hit->distanceMeters - t.wheelRadius, 0.0f, t.restLength);
    const float x = t.restLength - w.suspensionLengthMeters;
    compression[i] = x;
    w.compression = x / t.travel;
    // Compression speed from the hardpoint's motion towards the ground plane.
    const float denom = std::max(glm::dot(hit->normalWorld, up), 0.2f);
    const float xdot = -glm::dot(world_.VelocityAtPoint(body_, hard), hit->normalWorld) / denom;
    // Rebound is damped harder than bump so a hard landing does not throw the car back into the air.
    float f = t.springNpm * x + t.damperNspm * xdot * (xdot < 0.0f ? kReboundDampingFactor : 1.0f);
    if (x > t.travel) f += kBumpStopFactor * t.springNpm * (x - t.travel) + t.damperNspm * std::max(xdot, 0.0f);
    force[i] = f;
  }
  // Anti-roll bars: the more compressed side of an axle pushes harder, the other side less.
  for (int axle = 0; axle < 2; ++axle) {
    const int l = axle * 2, r = axle * 2 + 1;
    const float bar = t.antiRollNpm * (compression[l] - compression[r]);
    if (wheels_[l].inContact) force[l] += bar;
    if (wheels_[r].inContact) force[r] -= bar;
  }
  const float mass = spec_.massKg;
  const float maxLoad = kMaxWheelLoadG * mass * -s.gravity.y;
  s.external = s.gravity * mass;  // what the tyres must resist to hold the car still
  for (int i = 0; i < 4; ++i) {
    force[i] = wheels_[i].inContact ? std::clamp(force[i], 0.0f, maxLoad) : 0.0f;
    wheels_[i].loadN = force[i];
    s.external += up * force[i];
  }
}

void RaycastCar::Drive(Step& s) {
  const CarTuning& t = tuning_;
  const float forwardSpeed = s.forwardSpeed;
  const float mass = spec_.massKg;
  const auto& ratios = spec_.gearbox.forwardRatios;
  const float ratio = gear_ > 0 ? ratios[gear_ - 1] : (gear_ < 0 ? spec_.gearbox.reverseRatio : 0.0f);
  const float redline = spec_.engine.redlineRpm, idle = spec_.engine.idleRpm;
  const float wheelRpm = std::fabs(forwardSpeed) / t.wheelRadius * ratio * t.finalDrive * kRpmPerRadPerSecond;
  const float clutchRpm = idle + drivePedal_ * (kClutchRpmShare * redline - idle);
  const float torqueRpm = std::min(std::max(wheelRpm, clutchRpm), redline);
  float driveForce = 0.0f;
  if (gear_ != 0 && shiftTimer_ <= 0.0f) {
    const float torque = t.peakTorqueNm * TorqueFactorAt(spec_.engine, torqueRpm) * LimiterFactor(wheelRpm, redline);
    driveForce = drivePedal_ * torque * ratio * t.finalDrive * kDrivetrainEfficiency / t.wheelRadius;
    if (gear_ < 0) driveForce = -driveForce;
  }
  if (gear_ != 0 && drivePedal_ < 0.05f && std::fabs(forwardSpeed) > kHoldSpeedMps)
    driveForce = -Sign(forwardSpeed) * kEngineBrakeG * mass * -s.gravity.y * std::min(1.0f, wheelRpm / redline);
  const float rpmTarget = (gear_ == 0 || s.contacts == 0) ? idle + drivePedal_ * (0.85f * redline - idle) : torqueRpm;
  engineRpm_ += (rpmTarget - engineRpm_) * std::min(1.0f, s.dt * 10.0f);
  engineLoad_ = drivePedal_;
  s.driveForceN = driveForce;
}

void RaycastCar::TyreForces(Step& s) {
  const CarTuning& t = tuning_;
  const VehicleControls& c = s.controls;
  const float dt = s.dt;
  const glm::vec3 fwd = s.forward, right = s.right, up = s.up, com = s.centerOfMass;
  const float invMass = 1.0f / spec_.massKg;
  const glm::mat3& invInertia = s.invInertia;
  const float forwardSpeed = s.forwardSpeed;
  const float driveForce = s.driveForceN;
  const std::array<float, 4>& force = s.loadN;
  const glm::vec3 external = s.external;
  const int contacts = s.contacts;
  const bool holding = held_ || (drivePedal_ < 0.05f && std::fabs(forwardSpeed) < kHoldSpeedMps);
  const bool handbrakeLock = c.handbrake > 0.5f;
  float driveWeightSum = 0.0f;
  std::array<float, 4> driveWeight{};
  for (int i = 0; i < 4; ++i) {
    driveWeight[i] = wheels_[i].inContact ? (i < 2 ? t.frontDriveShare : 1.0f - t.frontDriveShare) : 0.0f;
    driveWeightSum += driveWeight[i];
  }
  const float share = contacts > 0 ? 1.0f / float(contacts) : 0.0f;
  for (int i = 0; i < 4; ++i) {
    WheelState& w = wheels_[i];
    const bool front = i < 2;
    w.steerAngleRad = front ? steerAngleRad_ : 0.0f;
    if (!w.inContact) {
      w.slipLateralMps = w.slipLongitudinalMps = w.slip = 0.0f;
      w.spinRateRps *= std::max(0.0f, 1.0f - dt);  // free wheels run down slowly in the air
      continue;
    }
    const glm::vec3 n = w.contactNormalWorld;
    const glm::vec3 wheelFwd = fwd * std::cos(w.steerAngleRad) + right * std::sin(w.steerAngleRad);
    glm::vec3 tLong = wheelFwd - n * glm::dot(wheelFwd, n);
    if (glm::length2(tLong) < 1e-6f) continue;
    tLong = glm::normalize(tLong);
    const glm::vec3 tLat = glm::cross(tLong, n);
    const glm::vec3 cp = w.contactPointWorld;
    const glm::vec3 arm = cp - com;
    const glm::vec3 vc = world_.VelocityAtPoint(body_, cp);
    const float vLong = glm::dot(vc, tLong), vLat = glm::dot(vc, tLat);
    const float mLong = EffectiveMass(invMass, invInertia, arm, tLong) * share;
    const float mLat = EffectiveMass(invMass, invInertia, arm, tLat) * share;
    const float load = force[i];
    const bool locked = !front && handbrakeLock && !held_;
    const float partialHandbrake = (!front && !locked) ? c.handbrake * 2.0f : 0.0f;  // 0..1 below the lock
    const float mu = spec_.handling.grip * (front ? 1.0f : spec_.handling.rearGripFactor) *
                     (1.0f - 0.3f * partialHandbrake) * w.surface.gripFactor;
    const float maxF = mu * load;
    const glm::vec3 extPlane = external - n * glm::dot(external, n);
    const float planarSpeed = std::sqrt(vLong * vLong + vLat * vLat);

    float fLong = 0.0f, fLat = 0.0f;
    bool lockedSlide = false;
    if (holding || (locked && planarSpeed < kHoldSpeedMps)) {
      // Static grip: cancel the slide and the push of gravity and springs along the ground.
      fLong = -vLong * mLong / dt * kHoldGain - glm::dot(extPlane, tLong) * share;
      fLat = -vLat * mLat / dt * kHoldGain - glm::dot(extPlane, tLat) * share;
    } else if (locked) {
      // Locked wheel: kinetic friction straight against the slide, whatever way the wheel points.
      const float kinetic = maxF * kLockedGripShare;
      fLong = -vLong / planarSpeed * kinetic;
      fLat = -vLat / planarSpeed * kinetic;
      lockedSlide = true;
    } else {
      const float brakeShare = (front ? 0.3f : 0.2f) * (brakePedal_ + 0.5f * partialHandbrake);
      const float stopLong = std::fabs(vLong) * mLong / dt;
      const float slipAngle = std::atan2(vLat, std::max(std::fabs(vLong), 1.0f));
      fLat = -Sign(vLat) * maxF * LateralCurve(slipAngle);
      fLat = std::clamp(fLat, -std::fabs(vLat) * mLat / dt, std::fabs(vLat) * mLat / dt);
      float drive = driveWeightSum > 0.0f ? driveForce * driveWeight[i] / driveWeightSum : 0.0f;
      const float gripLeft = std::sqrt(std::max(maxF * maxF - fLat * fLat, 0.0f));
      const float driveCap = std::max(gripLeft, 0.3f * maxF) * kTractionSlack;
      drive = std::clamp(drive, -driveCap, driveCap);
      fLong = drive;
      fLong -= Sign(vLong) * std::min(brakeShare * t.brakeForceN, stopLong);
      fLong -= Sign(vLong) * std::min(kRollingResistance * load, stopLong);
      // Parked across a slope at walking pace the tyres also hold against gravity.
      const float lowSpeed = std::clamp(1.0f - planarSpeed / 2.0f, 0.0f, 1.0f);
      fLat -= glm::dot(extPlane, tLat) * share * lowSpeed;
    }
    // Friction circle: drive, brake and cornering share the tyre's grip.
    const float demand = std::sqrt(fLong * fLong + fLat * fLat);
    float excess = 0.0f;
    if (demand > maxF && demand > 0.0f) {
      excess = demand / std::max(maxF, 1e-3f) - 1.0f;
      const float scale = maxF / demand;
      fLong *= scale;
      fLat *= scale;
    }

    const float comHeight = glm::dot(com - cp, up);
    const glm::vec3 tyrePoint = cp + up * (comHeight * (1.0f - kRollInfluence));
    world_.ApplyForceAtPoint(body_, up * load, cp);
    // Soft ground: the drag beyond the track's rolling resistance ploughs against the whole slide, rolling
    // or sideways. It is the ground's doing, not the tyre's grip, so it sits outside the friction circle;
    // each part is capped so it never pushes the car back.
    const float softDrag = kRollingResistance * (w.surface.rollingDragFactor - 1.0f) * load;
    if (softDrag > 0.0f && planarSpeed > 1e-3f && !holding) {
      const float f = softDrag * std::min(planarSpeed / kSoftDragFullSpeedMps, 1.0f);
      fLong = AddOpposing(fLong, vLong, f * std::fabs(vLong) / planarSpeed, std::fabs(vLong) * mLong / dt);
      fLat = AddOpposing(fLat, vLat, f * kSoftDragSideways * std::fabs(vLat) / planarSpeed, std::fabs(vLat) * mLat / dt);
    }
    world_.ApplyForceAtPoint(body_, tLong * fLong + tLat * fLat, tyrePoint);

    // Readings for drawing, dust and sound.
    const bool spinning = !lockedSlide && excess > 0.0f && std::fabs(driveForce) > 0.0f && driveWeight[i] > 0.0f;
    w.slipLongitudinalMps = lockedSlide ? std::fabs(vLong) : (spinning ? std::min(excess, 1.0f) * 6.0f : 0.0f);
    w.slipLateralMps = std::fabs(vLat);
    w.slip = std::clamp(std::max((w.slipLateralMps - 1.0f) / 5.0f, w.slipLongitudinalMps / 6.0f), 0.0f, 1.0f);
    w.spinRateRps = lockedSlide || holding ? 0.0f : (vLong + Sign(driveForce) * w.slipLongitudinalMps) / t.wheelRadius;
  }
}

void RaycastCar::Aero(Step& s) {
  // Drag against the motion, downforce along the car's down axis with forward speed squared.
  world_.ApplyForce(body_, -s.velocity * glm::length(s.velocity) * tuning_.dragCoefficient);
  const float upright = std::max(0.0f, glm::dot(s.up, kWorldUp));
  world_.ApplyForce(body_, -s.up * (spec_.handling.downforce * s.forwardSpeed * s.forwardSpeed * upright));
}

void RaycastCar::PlaceWheels(Step& s) {
  // The spin goes on every step; the poses for drawing follow from this step's pose when they are read (a race
  // nobody watches never asks for them).
  for (WheelState& w : wheels_)
    w.spinAngleRad = mud::RemainderOf(w.spinAngleRad - w.spinRateRps * s.dt, 2.0f * glm::pi<float>());
  placedPositionWorld_ = s.position;
  placedRotationWorld_ = s.rotation;
  wheelPosesPending_ = true;
}

const std::array<WheelState, 4>& RaycastCar::Wheels() const {
  if (std::exchange(wheelPosesPending_, false)) {
    const CarTuning& t = tuning_;
    for (int i = 0; i < 4; ++i) {
      WheelState& w = wheels_[i];
      w.centerWorld = placedPositionWorld_ + placedRotationWorld_ * (t.hardpointsLocal[i] - kCarUpLocal * w.suspensionLengthMeters);
      w.rotationWorld = placedRotationWorld_ * glm::angleAxis(-w.steerAngleRad, kCarUpLocal) *
                        glm::angleAxis(w.spinAngleRad, kCarRightLocal);
    }
  }
  return wheels_;
}

void RaycastCar::ApplyNitroPush(const VehicleControls& c) {
  // First of the step's forces, and the kick before the step reads the car's speed: the push is whatever the
  // nitro decided from the speed it saw, and a held car gets none.
  if (held_) return;
  if (c.nitroKickMps > 0.0f) world_.ApplyRelativeForce(body_, kCarForwardLocal * c.nitroKickMps, ForceMode::VelocityChange);
  if (c.nitroPushMps2 > 0.0f) world_.ApplyRelativeForce(body_, kCarForwardLocal * c.nitroPushMps2, ForceMode::Acceleration);
}

void RaycastCar::ApplyAirAndRightingAids(const VehicleControls& c, float dt) {
  const glm::vec3 up = UpWorld();
  const glm::vec3 w = world_.AngularVelocity(body_);
  const float upDot = std::clamp(glm::dot(up, kWorldUp), -1.0f, 1.0f);
  const float tilt = std::acos(upDot);
  glm::vec3 axis = glm::cross(up, kWorldUp);
  // Exactly upside down the axis vanishes: roll over the car's own forward axis.
  axis = glm::length2(axis) > 1e-8f ? glm::normalize(axis) : ForwardWorld();
  const glm::vec3 yawSpin = kWorldUp * glm::dot(w, kWorldUp);

  const bool stuck = tilt > kStuckTiltRad && glm::length(world_.LinearVelocity(body_)) < kStuckSpeedMps;
  stuckSeconds_ = stuck ? stuckSeconds_ + dt : 0.0f;
  if (stuckSeconds_ >= kStuckSeconds) {
    // Lying on its side or roof: roll it back over firmly, damping the spin so it lands on its wheels.
    const glm::vec3 accel = axis * std::min(tilt * kStuckRightRate, kStuckRightMax) - (w - yawSpin) * kAirSpinDamping;
    world_.ApplyTorque(body_, accel, ForceMode::Acceleration);
  } else if (WheelsInContact() == 0) {
    // Airborne (or lying on its roof): level out gently, calm the tumble, let steering turn the nose.
    glm::vec3 accel = axis * std::min(tilt * kAirLevelRate, kAirLevelMax) - (w - yawSpin) * kAirSpinDamping;
    accel += kWorldUp * (-c.steer * kAirYawAccel);
    world_.ApplyTorque(body_, accel, ForceMode::Acceleration);
  } else if (tilt > kTipAidStartRad) {
    // Up on two wheels: push back towards upright before it goes over.
    const glm::vec3 accel = axis * ((tilt - kTipAidStartRad) * kTipAidRate) - axis * (glm::dot(w, axis) * kTipAidDamping);
    world_.ApplyTorque(body_, accel, ForceMode::Acceleration);
  }

  if (WheelsInContact() >= 2 && c.handbrake < 0.1f && upDot > 0.5f) {
    // Yaw the steering asks for (positive steer turns clockwise, that is negative about up), limited to
    // what the tyres can give at this speed.
    const float speed = ForwardSpeedMps();
    const float grip = spec_.handling.grip * 9.81f;
    float wanted = -speed * std::tan(steerAngleRad_) / spec_.body.wheelbaseM;
    const float limit = grip / std::max(std::fabs(speed), 1.0f) * 1.1f;
    wanted = std::clamp(wanted, -limit, limit);
    const float yawRate = glm::dot(w, up);
    const float excess = yawRate - wanted;
    if (std::fabs(yawRate) > std::fabs(wanted) && std::fabs(excess) > kYawAssistMargin) {
      const float correction = std::min((std::fabs(excess) - kYawAssistMargin) * kYawAssistRate, kYawAssistMax);
      world_.ApplyTorque(body_, up * (-Sign(excess) * correction), ForceMode::Acceleration);
    }
  }
}

void RaycastCar::UpdateSafePoint(float dt) {
  const glm::vec3 w = world_.AngularVelocity(body_);
  const bool safe = WheelsInContact() >= 3 && glm::dot(UpWorld(), kWorldUp) > kSafeUpDot &&
                    std::fabs(glm::dot(w, kWorldUp)) < kSafeYawRate;
  if (!safe) {
    safeTimer_ = 0.0f;
    return;
  }
  safeTimer_ += dt;
  // Settled for a moment: remember this place, then again every half second while it stays safe.
  if (safeTimer_ >= kSafeSettleSeconds) {
    safePoint_ = SafePoint{Position(), YawRadians()};
    safeTimer_ = 0.0f;
  }
}

// ---------------------------------------------------------------------------------------------- readings

glm::vec3 RaycastCar::Position() const { return world_.Position(body_); }
glm::quat RaycastCar::Rotation() const { return world_.Rotation(body_); }
glm::vec3 RaycastCar::ForwardWorld() const { return Rotation() * kCarForwardLocal; }
glm::vec3 RaycastCar::UpWorld() const { return Rotation() * kCarUpLocal; }
glm::vec3 RaycastCar::VelocityMps() const { return world_.LinearVelocity(body_); }
float RaycastCar::SpeedMps() const { return glm::length(VelocityMps()); }
float RaycastCar::ForwardSpeedMps() const { return glm::dot(VelocityMps(), ForwardWorld()); }

float RaycastCar::YawRadians() const {
  const glm::vec3 f = ForwardWorld();
  if (f.x * f.x + f.z * f.z > 1e-6f) return std::atan2(-f.x, -f.z);
  // Nose straight up or down: the right axis still knows the heading.
  const glm::vec3 r = Rotation() * kCarRightLocal;
  return std::atan2(-r.z, r.x);
}

int RaycastCar::WheelsInContact() const {
  int n = 0;
  for (const WheelState& w : wheels_) n += w.inContact ? 1 : 0;
  return n;
}

bool RaycastCar::IsUpsideDown() const { return glm::dot(UpWorld(), kWorldUp) < 0.0f; }

}  // namespace mud::vehicle
