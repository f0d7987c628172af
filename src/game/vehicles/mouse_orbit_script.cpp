#include "game/vehicles/mouse_orbit_script.h"

#include <algorithm>
#include <cmath>

#include "engine/core/static_instance.h"
#include "engine/input/input_state.h"

namespace game {
namespace {

constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
constexpr glm::vec3 kRight{1.0f, 0.0f, 0.0f};

// The orientation for the orbit angles. The engine's objects face -Z and a positive pitch about +X lifts the
// view, so looking down at the target by y degrees is a pitch of -y.
glm::quat OrbitRotation(float yawDegrees, float downDegrees) {
  return glm::angleAxis(glm::radians(yawDegrees), kUp) * glm::angleAxis(glm::radians(-downDegrees), kRight);
}

}  // namespace

float MouseOrbitScript::ClampAngle(float angle, float min, float max) {
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return std::clamp(angle, min, max);
}

void MouseOrbitScript::Awake() { mud::ClaimInstance(instance, *this); }

void MouseOrbitScript::OnDestroy() {
  mud::ReleaseInstance(instance, *this);
}

void MouseOrbitScript::Start() {
  // The angles of the camera's current world rotation, in the order the orbit builds it (yaw, then pitch).
  const glm::mat3 m = glm::mat3_cast(object().transform().WorldRotation());
  x = glm::degrees(std::atan2(m[2][0], m[2][2]));
  y = -glm::degrees(std::asin(std::clamp(-m[2][1], -1.0f, 1.0f)));
  engine().time().SetTimeScale(1.0f);
}

void MouseOrbitScript::LateUpdate() {
  mud::Object* t = target.Get();
  if (!t) return;
  const mud::input::InputState* input = engine().service<mud::input::InputState>();
  if (input) {
    x += input->Axis("Mouse X") * xSpeed * 0.02f;
    y -= input->Axis("Mouse Y") * ySpeed * 0.02f;
  }
  y = ClampAngle(y, yMinLimit, yMaxLimit);
  rotation = OrbitRotation(x, y);
  // `distance` back along the camera's own view axis from the target, so it always looks at it.
  position = rotation * glm::vec3(0.0f, 0.0f, distance) + t->transform().WorldPosition() + offset;
  object().transform().SetWorldRotation(rotation);
  object().transform().SetWorldPosition(position);
}

}  // namespace game
