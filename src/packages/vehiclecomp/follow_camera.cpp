#include "packages/vehiclecomp/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/bodies/physics_scene.h"
#include "engine/bodies/rigid_body.h"
#include "engine/view/camera.h"
#include "engine/view/camera_settings.h"
#include "packages/vehiclecomp/player_car.h"

namespace mud::vehicle {
namespace {

glm::vec3 Flat(glm::vec3 v) { return glm::vec3(v.x, 0.0f, v.z); }

float Blend(float ratePerSecond, float dt) { return 1.0f - std::exp(-ratePerSecond * dt); }

constexpr float kPi = 3.14159265358979f;

// The chase rigs: near keeps the car big in the frame, far shows more of the road ahead and the cars round.
struct ChaseRig {
  float distance, height, lookHeight, maxExtraDistance;
};
constexpr ChaseRig kNearRig{6.2f, 2.3f, 0.9f, 2.5f};
constexpr ChaseRig kFarRig{9.6f, 3.5f, 1.2f, 3.0f};

// On the bumper: just above the bonnet line at the front, looking down the road a touch.
constexpr float kBumperAboveBodyM = 0.25f;
constexpr float kBumperLookDownDeg = 4.0f;
constexpr float kBumperFovShare = 0.5f;  // speed widens a bumper view less: it already feels fast

}  // namespace

void FollowCamera::SetView(CameraView view) {
  view_ = view;
  const ChaseRig& rig = view == CameraView::ChaseFar ? kFarRig : kNearRig;
  distanceMeters = rig.distance;
  heightMeters = rig.height;
  lookHeightMeters = rig.lookHeight;
  maxExtraDistanceMeters = rig.maxExtraDistance;
  hasHeading_ = false;  // the next frame jumps straight to the new place
}

bool FollowCamera::ReducesMotion() const {
  const auto* prefs = engine().service<view::CameraSettings>();
  return prefs && prefs->reduceMotion;
}

void FollowCamera::Shake(float strengthMeters, float seconds) {
  if (!(strengthMeters > 0.0f) || !(seconds > 0.0f) || ReducesMotion()) return;
  // A weaker knock during a stronger one changes nothing.
  if (shakeLeft_ > 0.0f && strengthMeters * seconds < shakeStrength_ * shakeLeft_) return;
  shakeStrength_ = std::min(strengthMeters, 0.6f);
  shakeSeconds_ = shakeLeft_ = std::min(seconds, 1.0f);
}

glm::vec3 FollowCamera::ShakeOffset(float dt) {
  if (shakeLeft_ <= 0.0f) return glm::vec3(0.0f);
  shakeLeft_ = std::max(0.0f, shakeLeft_ - dt);
  shakeClock_ += dt;
  // Fast, uneven wobble that dies away: a knock, not a sway.
  const float k = shakeStrength_ * (shakeLeft_ / shakeSeconds_) * (shakeLeft_ / shakeSeconds_);
  const float t = shakeClock_;
  return glm::vec3(std::sin(t * 53.0f) + 0.5f * std::sin(t * 91.0f), std::sin(t * 67.0f + 1.3f),
                   std::sin(t * 47.0f + 2.1f)) * (k * 0.6f);
}

void FollowCamera::RideOnBumper(const Object& t, float dt) {
  const Transform& car = t.transform();
  float halfLength = 2.0f, bodyTop = 0.45f;
  if (const auto* pc = t.GetComponent<PlayerCar>()) {
    halfLength = pc->profile.body.lengthM * 0.5f;
    bodyTop = pc->profile.body.heightM * 0.5f;
  }
  // Front bumper forward, rear bumper looking back; both fixed to the car, as a camera bolted on would be.
  const float along = lookBack ? halfLength + 0.05f : -(halfLength - 0.15f);
  const glm::vec3 mountLocal(0.0f, bodyTop + kBumperAboveBodyM, along);
  const glm::vec3 position = car.TransformPoint(mountLocal);
  const glm::quat turn = lookBack ? glm::angleAxis(kPi, glm::vec3(0.0f, 1.0f, 0.0f)) : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::quat tilt = glm::angleAxis(-kBumperLookDownDeg * kPi / 180.0f, glm::vec3(1.0f, 0.0f, 0.0f));
  Transform& me = object().transform();
  me.SetWorldPosition(position + ShakeOffset(dt));
  me.SetWorldRotation(car.WorldRotation() * turn * tilt);
  desired_ = position;
  look_ = position + car.WorldRotation() * turn * glm::vec3(0.0f, 0.0f, -10.0f);
  headingLagDeg_ = 0.0f;
  hasHeading_ = false;  // back to a chase view, it starts afresh behind the car
  float forwardSpeed = 0.0f;
  if (const auto* rb = t.GetComponent<physics::RigidBody>()) forwardSpeed = std::max(0.0f, glm::dot(rb->velocity(), t.transform().Forward()));
  speedWideningDegrees_ = std::min(maxExtraFovDegrees, forwardSpeed * fovPerMps) * kBumperFovShare;
}

float FollowCamera::GroundAt(const Object& t, float x, float z, float fallback) const {
  const physics::PhysicsScene* ps = t.scene().GetSystem<physics::PhysicsScene>();
  if (!ps) return fallback;
  // A ray straight down: on open terrain the world samples the heightfield directly, and rocks or ramps
  // under the camera count as ground too. The car itself is not ground.
  RayQuery q;
  if (const auto* rb = t.GetComponent<physics::RigidBody>()) q.ignore = rb->bodyId();
  const auto hit = ps->world().Raycast(glm::vec3(x, 1000.0f, z), glm::vec3(x, -1000.0f, z), q);
  return hit ? hit->pointWorld.y : fallback;
}

void FollowCamera::LateUpdate() {
  // Without a car to chase (before the race hands one over, after the finish) the camera stays where it is,
  // and its view keeps its widening, with whatever the nitro still eases.
  Chase();
  ApplyFieldOfView();
}

void FollowCamera::StepOffTheBumper() {
  onBumper_ = false;
  // Behind and above the car as it was when let go, looking at it, as the near chase would stand: the car
  // drives on away from the camera instead of out from under it.
  const glm::vec3 back = rodeAtRotation_ * glm::vec3(0.0f, 0.0f, 1.0f);
  const glm::vec3 flatBack = glm::length(Flat(back)) > 0.2f ? glm::normalize(Flat(back)) : glm::vec3(0.0f, 0.0f, 1.0f);
  const glm::vec3 position = rodeAtPosition_ + flatBack * kNearRig.distance + glm::vec3(0.0f, kNearRig.height, 0.0f);
  Transform& me = object().transform();
  me.SetWorldPosition(position);
  const glm::vec3 view = rodeAtPosition_ + glm::vec3(0.0f, kNearRig.lookHeight, 0.0f) - position;
  if (glm::length(view) > 1e-3f) me.SetWorldRotation(glm::quatLookAt(glm::normalize(view), glm::vec3(0.0f, 1.0f, 0.0f)));
  desired_ = position;
  look_ = position + view;
  speedWideningDegrees_ = 0.0f;
}

void FollowCamera::Chase() {
  Object* t = target.Get();
  if (!t || !t->activeInHierarchy()) {
    if (onBumper_) StepOffTheBumper();
    return;
  }
  onBumper_ = false;
  const float dt = static_cast<float>(unscaledTime ? engine().time().unscaledDeltaTime() : engine().time().deltaTime());
  const glm::vec3 carPos = t->transform().WorldPosition();
  const bool newTarget = !(lastTargetId_ == t->id());
  lastTargetId_ = t->id();
  // The player's chosen view, when the settings name one this camera has.
  if (const auto* prefs = engine().service<view::CameraSettings>();
      followsChosenView && prefs && prefs->view >= 0 && prefs->view < kCameraViewCount && prefs->view != static_cast<int>(view_))
    SetView(static_cast<CameraView>(prefs->view));
  if (view_ == CameraView::Bumper) {
    lastTargetPosition_ = carPos;
    hasLastTarget_ = true;
    RideOnBumper(*t, dt);
    onBumper_ = true;
    rodeAtPosition_ = carPos;
    rodeAtRotation_ = t->transform().WorldRotation();
    return;
  }
  // Looking back and turning round again are cuts, not swings through the car.
  const bool cut = lookBack != lookingBack_;
  lookingBack_ = lookBack;

  // How far the car moved since the last frame: the camera rides along before it eases, so the easing
  // smooths the view's swing and bumps without leaving the camera further behind the faster the car goes
  // (a chase at 40 m/s would trail by 40/followRate metres on top of the distance it means to keep).
  const glm::vec3 carMoved = hasLastTarget_ && !newTarget ? carPos - lastTargetPosition_ : glm::vec3(0.0f);
  glm::vec3 velocity(0.0f);
  if (const auto* rb = t->GetComponent<physics::RigidBody>()) {
    velocity = rb->velocity();
  } else if (hasLastTarget_ && dt > 0.0f && !newTarget) {
    velocity = (carPos - lastTargetPosition_) / dt;
  }
  lastTargetPosition_ = carPos;
  hasLastTarget_ = true;

  const glm::vec3 flatVel = Flat(velocity);
  // The player's camera settings: a nearer or farther chase (the height keeps its proportion) and the base
  // field of view, on top of which speed widens it.
  const auto* prefs = engine().service<view::CameraSettings>();
  const float distanceScale = prefs ? std::clamp(prefs->followDistanceScale, 0.3f, 3.0f) : 1.0f;
  const bool farOff = glm::length(Flat(desired_ - carPos)) >
                      snapDistanceMeters + (distanceMeters + maxExtraDistanceMeters) * distanceScale;
  const bool snap = !hasHeading_ || newTarget || farOff || cut;
  SwingHeading(*t, flatVel, snap, dt);
  // Looking back: the same rig mirrored to the car's front, looking at the car.
  const glm::vec3 away = lookBack ? -heading_ : heading_;

  const float forwardSpeed = std::max(0.0f, glm::dot(flatVel, heading_));
  // The nitro's widening would shrink the car to a speck; the chase closes in as it widens (see BoostCloseIn).
  const float closeIn = BoostCloseIn();
  const float distance =
      (distanceMeters + std::min(maxExtraDistanceMeters, forwardSpeed * distancePerMps)) * distanceScale * closeIn;
  glm::vec3 desired = carPos - away * distance + glm::vec3(0.0f, heightMeters * distanceScale * closeIn, 0.0f);

  const float floor = GroundFloor(*t, desired, carPos);
  desired.y = std::max(desired.y, floor);
  desired_ = desired;

  glm::vec3 ahead = lookBack ? glm::vec3(0.0f) : flatVel * lookAheadSeconds;
  if (glm::length(ahead) > maxLookAheadMeters) ahead = glm::normalize(ahead) * maxLookAheadMeters;
  look_ = carPos + glm::vec3(0.0f, lookHeightMeters, 0.0f) + ahead;

  Transform& me = object().transform();
  glm::vec3 position = me.WorldPosition() - lastShake_;
  if (snap) {
    position = desired;
  } else if (dt > 0.0f) {
    position = glm::mix(position + carMoved, desired, Blend(followRate, dt));
    // Never sink below the terrain while easing up to a raised place.
    position.y = std::max(position.y, floor);
  }
  lastShake_ = ShakeOffset(dt);
  position += lastShake_;
  me.SetWorldPosition(position);
  const glm::vec3 view = look_ - position;
  if (glm::length(view) > 1e-3f) me.SetWorldRotation(glm::quatLookAt(glm::normalize(view), glm::vec3(0.0f, 1.0f, 0.0f)));

  speedWideningDegrees_ = std::min(maxExtraFovDegrees, forwardSpeed * fovPerMps);
}

void FollowCamera::SwingHeading(const Object& car, glm::vec3 flatVel, bool snap, float dt) {
  // Heading: the car's nose, leaning toward where it actually travels once it moves, so a slide shows the
  // car sideways in the frame instead of whipping the camera round. Reversing keeps looking along the nose.
  glm::vec3 nose = Flat(car.transform().Forward());
  if (glm::length(nose) < 0.2f) nose = heading_;  // pointing straight up or down: keep the old heading
  nose = glm::normalize(nose);
  const float speed = glm::length(flatVel);
  glm::vec3 wanted = nose;
  if (speed > 3.0f && glm::dot(flatVel, nose) > 0.0f) {
    const float lean = std::clamp((speed - 3.0f) / 12.0f, 0.0f, 0.5f);
    wanted = glm::normalize(glm::mix(nose, flatVel / speed, lean));
  }
  if (snap || dt <= 0.0f) {
    if (snap) heading_ = wanted;
  } else {
    // The further a sharp turn has left the camera behind, the faster it swings round, so a hairpin never
    // leaves the car sideways in the frame for long; small wanders stay smooth.
    const float lag = std::acos(std::clamp(glm::dot(heading_, wanted), -1.0f, 1.0f));
    const float rate = turnRate + catchUpTurnRate * std::clamp(lag / (0.5f * kPi), 0.0f, 1.0f);
    heading_ = glm::normalize(glm::mix(heading_, wanted, Blend(rate, dt)) + glm::vec3(1e-6f, 0.0f, 0.0f));
  }
  hasHeading_ = true;
  headingLagDeg_ = std::acos(std::clamp(glm::dot(heading_, nose), -1.0f, 1.0f)) * 180.0f / kPi;
}

float FollowCamera::GroundFloor(const Object& car, glm::vec3 desired, glm::vec3 carPos) const {
  // Above the ground under the camera, and above the ground on the way to the car so a crest between them
  // does not hide the car.
  float floor = GroundAt(car, desired.x, desired.z, -1e9f) + groundClearanceMeters;
  for (float s : {0.25f, 0.5f, 0.75f}) {
    const glm::vec3 p = glm::mix(desired, carPos, s);
    const float ground = GroundAt(car, p.x, p.z, -1e9f) + groundClearanceMeters;
    // A point this far along the sight line needs the camera raised by the ground's excess, scaled back.
    const float lineY = glm::mix(desired.y, carPos.y + lookHeightMeters, s);
    if (ground > lineY) floor = std::max(floor, desired.y + (ground - lineY) / (1.0f - s));
  }
  return floor;
}

float FollowCamera::BoostCloseIn() const {
  if (boostWideningDegrees_ <= 0.01f) return 1.0f;
  // A car's size on screen goes as 1 / (distance * tan(view / 2)). The widening alone would scale it by
  // tan(plain / 2) / tan(boosted / 2); moving in keeps all but boostShrinkShare of that loss.
  constexpr float kHalfDegToRad = kPi / 360.0f;
  const auto* prefs = engine().service<view::CameraSettings>();
  const float plain = (prefs ? prefs->fieldOfViewDegrees : baseFieldOfViewDegrees) + speedWideningDegrees_;
  const float boosted = std::min(plain + boostWideningDegrees_, 170.0f);
  const float tanPlain = std::tan(plain * kHalfDegToRad), tanBoosted = std::tan(boosted * kHalfDegToRad);
  const float alone = tanPlain / tanBoosted;
  const float kept = 1.0f - (1.0f - alone) * std::clamp(boostShrinkShare, 0.0f, 1.0f);
  return std::clamp(alone / kept, 0.3f, 1.0f);
}

void FollowCamera::EaseBoostWidening(float targetDegrees, float fraction) {
  if (ReducesMotion()) targetDegrees = 0.0f;  // and the view never kicks out with a boost
  boostWideningDegrees_ += (targetDegrees - boostWideningDegrees_) * std::clamp(fraction, 0.0f, 1.0f);
}

void FollowCamera::ApplyFieldOfView() {
  const auto* prefs = engine().service<view::CameraSettings>();
  const float base = prefs ? prefs->fieldOfViewDegrees : baseFieldOfViewDegrees;
  if (auto* cam = object().GetComponent<view::Camera>())
    cam->fieldOfViewDegrees = base + speedWideningDegrees_ + boostWideningDegrees_;
}

void FollowCamera::OnDisable() {
  // Switched off, the chase starts afresh: no speed is carried into the next one.
  speedWideningDegrees_ = 0.0f;
  ApplyFieldOfView();
  hasHeading_ = false;
}

}  // namespace mud::vehicle
