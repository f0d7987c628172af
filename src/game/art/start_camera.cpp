/*
 * Moves a camera along an arc whose angle, radius and height all run linearly with one share from
 * 0 to 1. The per-frame update eases time into that share, while the sight test samples the same
 * arc, so what is tested is the path flown. Adjust the starting angle before the sweep begins, or
 * the camera jumps.
 */
#include "game/art/start_camera.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace game::art {

namespace {
constexpr float kTwoPi = 6.28318530718f;
}  // namespace

// With the default values, share 0.5 gives -93.5 degrees, 23 m out and 4.75 m up.
glm::vec3 StartCameraDrift::PositionAt(float share) const {
  const float a = (gridHeadingDeg + fromAngleDeg + (toAngleDeg - fromAngleDeg) * share) * kTwoPi / 360.0f;
  const float r = fromRadiusM + (toRadiusM - fromRadiusM) * share;
  const float h = fromHeightM + (toHeightM - fromHeightM) * share;
  return centerM + glm::vec3(-std::sin(a) * r, h, -std::cos(a) * r);
}

bool StartCameraDrift::SeesCenterPast(float share, const std::vector<glm::vec3>& postsM, float clearM) const {
  const glm::vec3 eye = PositionAt(share);
  const glm::vec2 a(eye.x, eye.z), b(centerM.x, centerM.z);
  const glm::vec2 ab = b - a;
  const float length2 = glm::dot(ab, ab);
  for (const glm::vec3& post : postsM) {
    const glm::vec2 p(post.x, post.z);
    // Clamping measures to the segment, so posts behind the camera or beyond the centre count by
    // distance to the nearer end.
    const float along = length2 > 1e-6f ? std::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f) : 0.0f;
    if (glm::length(p - (a + ab * along)) < clearM) return false;
  }
  return true;
}

void StartCameraDrift::KeepCenterInSightPast(const std::vector<glm::vec3>& postsM, float clearM) {
  constexpr int kSamples = 20;
  const auto clearAll = [&] {
    for (int i = 0; i <= kSamples; ++i)
      if (!SeesCenterPast(static_cast<float>(i) / kSamples, postsM, clearM)) return false;
    return true;
  };
  const float designed = fromAngleDeg;
  // Tries 0, then +4, -4, +8 and so on, so the first success is the smallest turn.
  for (float turn = 0.0f; turn <= kMostTurnDeg; turn += kTurnStepDeg)
    for (const float sign : {1.0f, -1.0f}) {
      fromAngleDeg = designed + sign * turn;
      if (clearAll()) return;
    }
  // The search leaves its last trial behind, so put the designed angle back.
  fromAngleDeg = designed;
}

void StartCameraDrift::Update() {
  t_ += static_cast<float>(engine().time().deltaTime());
  const float u = std::clamp(t_ / std::max(seconds, 0.1f), 0.0f, 1.0f);
  const float eased = u * u * (3.0f - 2.0f * u);
  mud::Transform& tr = object().transform();
  tr.localPosition = PositionAt(eased);
  const glm::vec3 dir = glm::mix(lookAtM, lookAtEndM, eased) - tr.localPosition;
  // Normalising a near-zero direction would yield NaNs, so the old rotation stays.
  if (glm::length(dir) > 1e-3f) tr.localRotation = glm::quatLookAt(glm::normalize(dir), glm::vec3(0, 1, 0));
}

}  // namespace game::art
