/*
 * Builds view and projection matrices from a Camera and uses them to map world points to viewport
 * pixels. WorldToScreen applies ViewMatrix, rejects points not beyond the near plane, then
 * projects the rest. Unusable camera values are replaced by defaults inside ProjectionMatrix.
 */
#include "engine/render/camera.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace mud {

glm::quat LookRotation(glm::vec3 from, glm::vec3 target, glm::vec3 up) {
  glm::vec3 forward = target - from;
  // Compares squared length, so points closer than about 1e-6 give the identity rotation instead
  // of normalising a zero vector.
  if (glm::dot(forward, forward) < 1e-12f) return glm::quat(1, 0, 0, 0);
  forward = glm::normalize(forward);
  // Looking straight up or down: any up that is not parallel keeps the basis well defined.
  if (std::abs(glm::dot(forward, glm::normalize(up))) > 0.999f) up = glm::vec3(0, 0, 1);
  const glm::vec3 right = glm::normalize(glm::cross(forward, up));
  const glm::vec3 trueUp = glm::cross(right, forward);
  // The third column is -forward because the camera looks along its own -Z.
  glm::mat3 basis(right, trueUp, -forward);
  return glm::normalize(glm::quat_cast(basis));
}

glm::mat4 ViewMatrix(const Camera& camera) {
  // The conjugate inverts a rotation only for a unit quaternion, hence the normalize.
  const glm::mat4 rotation = glm::mat4_cast(glm::conjugate(glm::normalize(camera.rotation)));
  return rotation * glm::translate(glm::mat4(1.0f), -camera.positionWorld);
}

glm::mat4 ProjectionMatrix(const Camera& camera, float aspect, float farM) {
  const float farPlane = farM > 0.0f ? farM : camera.farM;
  const float nearPlane = camera.nearM > 0.0f ? camera.nearM : 0.1f;
  const float fov = glm::radians(camera.fovDegrees > 1.0f ? camera.fovDegrees : 60.0f);
  // Keeps far at least twice near, so the depth range cannot collapse or invert.
  return glm::perspective(fov, aspect > 0.0f ? aspect : 1.0f, nearPlane, std::max(farPlane, nearPlane * 2.0f));
}

ScreenPoint WorldToScreen(const Camera& camera, glm::vec2 viewportSizePx, glm::vec3 positionWorld) {
  ScreenPoint out;
  const glm::vec4 view = ViewMatrix(camera) * glm::vec4(positionWorld, 1.0f);
  out.depthM = -view.z;
  out.inFront = out.depthM > camera.nearM;
  if (!out.inFront || viewportSizePx.x <= 0.0f || viewportSizePx.y <= 0.0f) return out;
  const glm::vec4 clip = ProjectionMatrix(camera, viewportSizePx.x / viewportSizePx.y) * view;
  const glm::vec2 ndc(clip.x / clip.w, clip.y / clip.w);
  // Flips y for the top-left origin: in a 1280x720 viewport, ndc (0, 0) lands on (640, 360) and
  // ndc y = 1 on row 0.
  out.pixel = glm::vec2((ndc.x * 0.5f + 0.5f) * viewportSizePx.x, (0.5f - ndc.y * 0.5f) * viewportSizePx.y);
  out.onScreen = out.pixel.x >= 0.0f && out.pixel.y >= 0.0f && out.pixel.x <= viewportSizePx.x &&
                 out.pixel.y <= viewportSizePx.y;
  return out;
}

}  // namespace mud
