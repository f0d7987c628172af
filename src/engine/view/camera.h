// The scene camera component: field of view and clip planes on an object's transform, the main-camera
// lookup and the world-to-screen projection (floating notices, orbit cameras and the renderer use it).
// No GL here: headless runs project the same way against the reference screen size.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/engine.h"
#include "engine/render/camera.h"

namespace mud::view {

class Camera : public Component {
public:
  std::string_view TypeName() const override { return "Camera"; }
  float fieldOfViewDegrees = 60.0f;  // vertical
  float nearPlane = 0.3f;
  float farPlane = 1500.0f;
  // Among active cameras the highest depth is the main one (a menu camera below a race camera, say).
  int depth = 0;
  // Small offsets a vibration fallback or effects add to the view; cleared by whoever sets them.
  glm::vec3 shakeOffset{0.0f};

  // The render camera this component describes (its pose with the shake, field of view and planes): the one
  // projection that the renderer, the floating notices and the labels over the cars all use.
  mud::Camera Described() const;
  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix(float aspect) const;
  // Screen point in pixels from the top-left, z = distance in front of the camera (negative = behind).
  glm::vec3 WorldToScreenPoint(const glm::vec3& world, glm::vec2 screenSizePx) const;

  // The active camera with the highest depth in the loaded scenes; null when there is none.
  static Camera* Main(const Engine& engine);
};

}  // namespace mud::view
