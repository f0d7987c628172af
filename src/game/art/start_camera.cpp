#include "game/art/start_camera.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace game::art {

namespace {
constexpr float kTwoPi = 6.28318530718f;
}  // namespace

glm::vec3 StartCameraDrift::PositionAt(float share) const {
  const float a = (gridHeadingDeg + fromAngleDeg + (toAngleDeg - fromAngleDeg) * share) * kTwoPi / 360.0f;
  const float r = fromRadiusM + (toRadiusM - fromRadiusM) * share;
  const float h = fromHeightM + (toHeightM - fromHeightM) * share;
  return centerM + glm::vec3(-std::sin(a) * r, h, -std::cos(a) * r);
}

void StartCameraDrift::Update() {
  t_ += static_cast<float>(engine().time().deltaTime());
  const float u = std::clamp(t_ / std::max(seconds, 0.1f), 0.0f, 1.0f);
  const float eased = u * u * (3.0f - 2.0f * u);
  mud::Transform& tr = object().transform();
  tr.localPosition = PositionAt(eased);
  const glm::vec3 dir = glm::mix(lookAtM, lookAtEndM, eased) - tr.localPosition;
  if (glm::length(dir) > 1e-3f) tr.localRotation = glm::quatLookAt(glm::normalize(dir), glm::vec3(0, 1, 0));
}

}  // namespace game::art
