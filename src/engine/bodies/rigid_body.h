// The rigid body component: binds a scene object to a body in its scene's physics world.
// Game rules use it for velocity, relative forces and the kinematic flag; the physics scene system
// creates the body when the component wakes and writes the body's pose back to the transform each step.
#pragma once
#include <glm/glm.hpp>

#include "engine/core/engine.h"

namespace mud::physics {

enum class ForceMode {
  Force,           // newtons, over the step
  Acceleration,    // m/s², mass ignored, over the step
  Impulse,         // newton-seconds, at once
  VelocityChange,  // m/s, at once, mass ignored
};

class RigidBody : public Component {
public:
  std::string_view TypeName() const override { return "RigidBody"; }
  float mass = 1.0f;

  bool isKinematic() const { return kinematic_; }
  // A kinematic body stops, is no longer moved by forces or contacts, and keeps its pose.
  void SetKinematic(bool kinematic);
  glm::vec3 velocity() const;
  void SetVelocity(const glm::vec3& velocityWorld);
  glm::vec3 angularVelocity() const;
  void SetAngularVelocity(const glm::vec3& angularVelocityWorld);
  void AddForce(const glm::vec3& forceWorld, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const glm::vec3& forceLocal, ForceMode mode = ForceMode::Force);

protected:
  bool kinematic_ = false;
  glm::vec3 velocity_{0.0f};
  glm::vec3 angularVelocity_{0.0f};
  glm::vec3 pendingVelocityChange_{0.0f};  // accumulated until the physics system applies it
};

}  // namespace mud::physics
