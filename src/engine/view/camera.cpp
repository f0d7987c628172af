/*
 * Copies the camera component into a plain render camera and derives the view, projection and
 * screen point from that copy, so the shake offset reaches all three.
 */
#include "engine/view/camera.h"

#include <glm/gtc/matrix_transform.hpp>

namespace mud::view {

mud::Camera Camera::Described() const {
  const Transform& t = object().transform();
  mud::Camera c;
  c.positionWorld = t.WorldPosition() + shakeOffset;
  c.rotation = t.WorldRotation();
  c.fovDegrees = fieldOfViewDegrees;
  c.nearM = nearPlane;
  c.farM = farPlane;
  return c;
}

glm::mat4 Camera::ViewMatrix() const { return mud::ViewMatrix(Described()); }

glm::mat4 Camera::ProjectionMatrix(float aspect) const { return mud::ProjectionMatrix(Described(), aspect); }

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world, glm::vec2 screen) const {
  const mud::Camera c = Described();
  const glm::vec4 viewPos = mud::ViewMatrix(c) * glm::vec4(world, 1.0f);
  const glm::vec4 clip = mud::ProjectionMatrix(c, screen.x / std::max(screen.y, 1.0f)) * viewPos;
  const float depthAhead = -viewPos.z;
  // A point level with the camera has no usable perspective divide, so it reports the screen
  // centre.
  if (std::abs(clip.w) < 1e-6f) return {screen * 0.5f, depthAhead};
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  // Clip space has y up, pixels have y down: ndc.y = 1 gives row 0.
  return {(ndc.x * 0.5f + 0.5f) * screen.x, (0.5f - ndc.y * 0.5f) * screen.y, depthAhead};
}

Camera* Camera::Main(const Engine& engine) {
  Camera* best = nullptr;
  engine.ForEachComponentOfType<Camera>([&best](Camera* cam) {
    if (!cam->isActiveAndEnabled() || !cam->object().activeInHierarchy()) return;
    // The strict comparison keeps the first camera visited when depths are equal.
    if (!best || cam->depth > best->depth) best = cam;
  });
  return best;
}

}  // namespace mud::view
