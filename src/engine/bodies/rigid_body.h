// The rigid body component: binds a scene object to a dynamic body in its scene's physics world.
// Game rules use it for velocity, forces (world or relative to the body) and the kinematic flag; the body is
// made when the object first shows, from its transform and the shape below, or wraps a body made elsewhere
// (a car's chassis), and the physics scene writes the body's pose back to the transform after every step.
// In a scene without a PhysicsScene it keeps the values itself, so menus and tests behave the same.
#pragma once
#include <glm/glm.hpp>

#include "engine/bodies/physics_binding.h"

namespace mud::physics {

// The world's force modes: Force (N, over the step), Acceleration (m/s², mass ignored, over the step),
// Impulse (N·s, at once), VelocityChange (m/s, at once, mass ignored).
using ForceMode = mud::ForceMode;

class RigidBody : public PhysicsBinding {
public:
  std::string_view TypeName() const override { return "RigidBody"; }
  // Read when the body is made; later changes of these fields do nothing.
  float mass = 1.0f;
  Shape shape = Shape::Box(glm::vec3(0.5f));
  glm::vec3 centerOfMassLocal{0.0f};
  float friction = 0.6f;
  float restitution = 0.0f;
  float linearDamping = 0.0f;
  float angularDamping = 0.05f;
  bool allowSleep = true;

  bool isKinematic() const { return kinematic_; }
  // A kinematic body stops, is no longer moved by gravity, forces or contacts, and keeps its pose until code
  // moves its transform. Turning it back lets it fall and drive again from rest.
  void SetKinematic(bool kinematic);
  glm::vec3 velocity() const;
  void SetVelocity(const glm::vec3& velocityWorld);
  glm::vec3 angularVelocity() const;
  void SetAngularVelocity(const glm::vec3& angularVelocityWorld);
  // Forces act during the next physics step; Impulse and VelocityChange change the velocity at once.
  void AddForce(const glm::vec3& forceWorld, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const glm::vec3& forceLocal, ForceMode mode = ForceMode::Force);

  // Wraps a body made elsewhere (its maker destroys it); see PhysicsBinding::Wrap.
  void WrapBody(BodyId external) { Wrap(external); }

protected:
  BodyId CreateBody(PhysicsWorld& world, uint64_t userId) override;
  void OnBound(PhysicsWorld& world) override;
  bool DrivesTransform(const PhysicsWorld& world) const override { return !kinematic_; }
  bool MayDriveTransform() const override { return true; }

  bool kinematic_ = false;
  // Kept only while unbound (no physics in this scene).
  glm::vec3 velocity_{0.0f};
  glm::vec3 angularVelocity_{0.0f};

private:
  PhysicsWorld* BoundWorld() const;
};

}  // namespace mud::physics
