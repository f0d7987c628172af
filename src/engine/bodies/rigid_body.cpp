#include "engine/bodies/rigid_body.h"

namespace mud::physics {

// Until the physics scene system binds the component to a world body, the values are kept here,
// so a body in a scene without physics (menus, tests) still behaves consistently.

void RigidBody::SetKinematic(bool kinematic) {
  kinematic_ = kinematic;
  if (kinematic) velocity_ = angularVelocity_ = glm::vec3(0.0f);
}

glm::vec3 RigidBody::velocity() const { return velocity_; }
void RigidBody::SetVelocity(const glm::vec3& v) {
  if (!kinematic_) velocity_ = v;
}
glm::vec3 RigidBody::angularVelocity() const { return angularVelocity_; }
void RigidBody::SetAngularVelocity(const glm::vec3& w) {
  if (!kinematic_) angularVelocity_ = w;
}

void RigidBody::AddForce(const glm::vec3& force, ForceMode mode) {
  if (kinematic_) return;
  const double dt = engine().time().fixedDeltaTime();
  const float invMass = mass > 0 ? 1.0f / mass : 0.0f;
  switch (mode) {
    case ForceMode::Force: velocity_ += force * invMass * static_cast<float>(dt); break;
    case ForceMode::Acceleration: velocity_ += force * static_cast<float>(dt); break;
    case ForceMode::Impulse: velocity_ += force * invMass; break;
    case ForceMode::VelocityChange: velocity_ += force; break;
  }
}

void RigidBody::AddRelativeForce(const glm::vec3& forceLocal, ForceMode mode) {
  AddForce(object().transform().WorldRotation() * forceLocal, mode);
}

}  // namespace mud::physics
