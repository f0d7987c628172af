// The view camera and the projection maths shared by the renderer and game code (floating texts,
// markers over cars): pure GLM, no GL, usable headless.
// Conventions: a camera looks along rotation * (0, 0, -1) with rotation * (0, 1, 0) up; screen
// pixels have their origin at the top-left corner with y growing downward, like the UI.
#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace mud {

struct Camera {
  glm::vec3 positionWorld{0.0f, 2.0f, 6.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float fovDegrees = 60.0f;  // vertical field of view
  float nearM = 0.1f;
  float farM = 1000.0f;  // the renderer may pull this in to the quality level's draw distance

  glm::vec3 Forward() const { return rotation * glm::vec3(0.0f, 0.0f, -1.0f); }
  glm::vec3 Up() const { return rotation * glm::vec3(0.0f, 1.0f, 0.0f); }
  glm::vec3 Right() const { return rotation * glm::vec3(1.0f, 0.0f, 0.0f); }
};

// A rotation that looks from `from` toward `target` (up is world +Y unless given).
glm::quat LookRotation(glm::vec3 from, glm::vec3 target, glm::vec3 up = {0.0f, 1.0f, 0.0f});

glm::mat4 ViewMatrix(const Camera& camera);
// Right-handed perspective, GL clip space; `farM` overrides the camera's far plane when > 0.
glm::mat4 ProjectionMatrix(const Camera& camera, float aspect, float farM = 0.0f);

struct ScreenPoint {
  glm::vec2 pixel{0.0f};  // top-left origin, y down
  float depthM = 0.0f;    // distance in front of the camera along its view axis (negative: behind)
  bool inFront = false;   // depthM > near plane; pixel is meaningless otherwise
  bool onScreen = false;  // in front and inside the viewport
};

ScreenPoint WorldToScreen(const Camera& camera, glm::vec2 viewportSizePx, glm::vec3 positionWorld);

}  // namespace mud
