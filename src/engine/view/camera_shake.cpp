/*
 * Wobbles the main camera on two sine waves whose size falls linearly to zero; Start only arms the
 * timer that Apply runs down.
 */
#include "engine/view/camera_shake.h"

#include <algorithm>
#include <cmath>

#include "engine/view/camera.h"

namespace mud::view {

void CameraShake::Start(float strength, float seconds) {
  if (Reduced()) return;
  strength_ = strength;
  remaining_ = total_ = std::max(seconds, 0.01f);
}

void CameraShake::Apply(Engine& engine, float dtSeconds) {
  Camera* cam = Camera::Main(engine);
  if (!cam) return;
  if (Reduced()) remaining_ = 0.0f;
  if (remaining_ <= 0.0f) {
    cam->shakeOffset = glm::vec3(0.0f);
    return;
  }
  remaining_ -= dtSeconds;
  // Strength 1 with half the time left gives 0.04; the clamp stops an overshot last step from
  // swinging back.
  const float k = strength_ * 0.08f * std::max(remaining_, 0.0f) / total_;
  const float t = static_cast<float>(engine.time().unscaledTime()) * 60.0f;
  cam->shakeOffset = glm::vec3(std::sin(t * 1.7f), std::sin(t * 2.3f + 1.0f), 0.0f) * k;
}

}  // namespace mud::view
