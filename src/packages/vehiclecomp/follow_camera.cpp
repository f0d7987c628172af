#include "packages/vehiclecomp/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "engine/bodies/physics_scene.h"
#include "engine/bodies/rigid_body.h"
#include "engine/view/camera.h"
#include "engine/view/camera_settings.h"

namespace mud::vehicle {
namespace {

glm::vec3 Flat(glm::vec3 v) { return glm::vec3(v.x, 0.0f, v.z); }

float Blend(float ratePerSecond, float dt) { return 1.0f - std::exp(-ratePerSecond * dt); }

}  // namespace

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
  Object* t = target.Get();
  if (!t || !t->activeInHierarchy()) return;
  const float dt = static_cast<float>(engine().time().deltaTime());
  const glm::vec3 carPos = t->transform().WorldPosition();
  const bool newTarget = !(lastTargetId_ == t->id());
  lastTargetId_ = t->id();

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

  // Heading: the car's nose, leaning toward where it actually travels once it moves, so a slide shows the
  // car sideways in the frame instead of whipping the camera round. Reversing keeps looking along the nose.
  glm::vec3 nose = Flat(t->transform().Forward());
  if (glm::length(nose) < 0.2f) nose = heading_;  // pointing straight up or down: keep the old heading
  nose = glm::normalize(nose);
  const glm::vec3 flatVel = Flat(velocity);
  const float speed = glm::length(flatVel);
  glm::vec3 wanted = nose;
  if (speed > 3.0f && glm::dot(flatVel, nose) > 0.0f) {
    const float lean = std::clamp((speed - 3.0f) / 12.0f, 0.0f, 0.5f);
    wanted = glm::normalize(glm::mix(nose, flatVel / speed, lean));
  }
  const glm::vec3 toDesired = Flat(desired_ - carPos);
  // The player's camera settings: a nearer or farther chase (the height keeps its proportion) and the base
  // field of view, on top of which speed widens it.
  const auto* prefs = engine().service<view::CameraSettings>();
  const float distanceScale = prefs ? std::clamp(prefs->followDistanceScale, 0.3f, 3.0f) : 1.0f;
  const float baseFovDelta = prefs ? prefs->fieldOfViewDegrees - view::CameraSettings::kDefaultFieldOfViewDegrees : 0.0f;
  const bool farOff =
      glm::length(toDesired) > snapDistanceMeters + (distanceMeters + maxExtraDistanceMeters) * distanceScale;
  const bool snap = !hasHeading_ || newTarget || farOff;
  if (snap || dt <= 0.0f) {
    if (snap) heading_ = wanted;
  } else {
    heading_ = glm::normalize(glm::mix(heading_, wanted, Blend(turnRate, dt)) + glm::vec3(1e-6f, 0.0f, 0.0f));
  }
  hasHeading_ = true;

  const float forwardSpeed = std::max(0.0f, glm::dot(flatVel, heading_));
  const float distance = (distanceMeters + std::min(maxExtraDistanceMeters, forwardSpeed * distancePerMps)) * distanceScale;
  glm::vec3 desired = carPos - heading_ * distance + glm::vec3(0.0f, heightMeters * distanceScale, 0.0f);

  // Terrain: keep the camera above the ground under it, and above the ground on the way to the car so a
  // crest between them does not hide the car.
  float floor = GroundAt(*t, desired.x, desired.z, -1e9f) + groundClearanceMeters;
  for (float s : {0.25f, 0.5f, 0.75f}) {
    const glm::vec3 p = glm::mix(desired, carPos, s);
    const float ground = GroundAt(*t, p.x, p.z, -1e9f) + groundClearanceMeters;
    // A point this far along the sight line needs the camera raised by the ground's excess, scaled back.
    const float lineY = glm::mix(desired.y, carPos.y + lookHeightMeters, s);
    if (ground > lineY) floor = std::max(floor, desired.y + (ground - lineY) / (1.0f - s));
  }
  desired.y = std::max(desired.y, floor);
  desired_ = desired;

  glm::vec3 ahead = flatVel * lookAheadSeconds;
  if (glm::length(ahead) > maxLookAheadMeters) ahead = glm::normalize(ahead) * maxLookAheadMeters;
  look_ = carPos + glm::vec3(0.0f, lookHeightMeters, 0.0f) + ahead;

  Transform& me = object().transform();
  glm::vec3 position = me.WorldPosition();
  if (snap) {
    position = desired;
  } else if (dt > 0.0f) {
    position = glm::mix(position + carMoved, desired, Blend(followRate, dt));
    // Never sink below the terrain while easing up to a raised place.
    position.y = std::max(position.y, floor);
  }
  me.SetWorldPosition(position);
  const glm::vec3 view = look_ - position;
  if (glm::length(view) > 1e-3f) me.SetWorldRotation(glm::quatLookAt(glm::normalize(view), glm::vec3(0.0f, 1.0f, 0.0f)));

  ApplyFov(baseFovDelta + std::min(maxExtraFovDegrees, forwardSpeed * fovPerMps));
}

void FollowCamera::ApplyFov(float extra) {
  // Layered on whatever the field of view is now (the nitro eases it too): add only the change of our part.
  if (auto* cam = object().GetComponent<view::Camera>()) cam->fieldOfViewDegrees += extra - appliedFov_;
  appliedFov_ = extra;
}

void FollowCamera::OnDisable() {
  ApplyFov(0.0f);
  hasHeading_ = false;
}

}  // namespace mud::vehicle
