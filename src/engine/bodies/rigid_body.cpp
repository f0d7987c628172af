/*
 * Velocity, force and kinematic calls go to the physics world while the body is valid there, and
 * otherwise work on velocity_ and angularVelocity_. CreateBody seeds a new body with those two
 * values, and OnBound then applies a kinematic flag set before the body existed. While a body is
 * bound, the getters and setters leave the stored values alone.
 */
#include "engine/bodies/rigid_body.h"

#include "engine/bodies/physics_scene.h"

namespace mud::physics {

// Checked anew on every call, because the maker of a wrapped body can destroy it while body_ still
// holds its id. Null sends the caller to the stored values.
PhysicsWorld* RigidBody::BoundWorld() const {
  PhysicsScene* ps = physicsScene();
  return ps && body_ && ps->world().IsValid(body_) ? &ps->world() : nullptr;
}

BodyId RigidBody::CreateBody(PhysicsWorld& world, uint64_t userId) {
  BodyDef def;
  def.shape = shape;
  def.massKg = mass > 0.0f ? mass : 1.0f;  // a rigid body always moves; static things are colliders
  def.positionWorld = object().transform().WorldPosition();
  def.rotationWorld = glm::normalize(object().transform().WorldRotation());
  def.linearVelocityMps = velocity_;
  def.angularVelocityRps = angularVelocity_;
  def.centerOfMassLocal = centerOfMassLocal;
  def.friction = friction;
  def.restitution = restitution;
  def.linearDamping = linearDamping;
  def.angularDamping = angularDamping;
  def.allowSleep = allowSleep;
  def.userId = userId;
  def.tag = object().tag();
  return world.CreateBody(def);
}

void RigidBody::OnBound(PhysicsWorld& world) {
  // Settings made before the body existed (a car held at its start) apply now.
  if (world.IsKinematic(body_) != kinematic_) world.SetKinematic(body_, kinematic_);
}

void RigidBody::SetKinematic(bool kinematic) {
  kinematic_ = kinematic;
  if (PhysicsWorld* w = BoundWorld()) {
    w->SetKinematic(body_, kinematic);
    return;
  }
  // Without a body nothing else stops the stored motion, and CreateBody would pass it on to a body
  // made later.
  if (kinematic) velocity_ = angularVelocity_ = glm::vec3(0.0f);
}

glm::vec3 RigidBody::velocity() const {
  if (PhysicsWorld* w = BoundWorld()) return w->LinearVelocity(body_);
  return velocity_;
}

void RigidBody::SetVelocity(const glm::vec3& v) {
  // A velocity set while kinematic is dropped, not kept for the release.
  if (kinematic_) return;
  if (PhysicsWorld* w = BoundWorld()) return w->SetLinearVelocity(body_, v);
  velocity_ = v;
}

glm::vec3 RigidBody::angularVelocity() const {
  if (PhysicsWorld* w = BoundWorld()) return w->AngularVelocity(body_);
  return angularVelocity_;
}

void RigidBody::SetAngularVelocity(const glm::vec3& v) {
  if (kinematic_) return;
  if (PhysicsWorld* w = BoundWorld()) return w->SetAngularVelocity(body_, v);
  angularVelocity_ = v;
}

void RigidBody::AddForce(const glm::vec3& force, ForceMode mode) {
  if (kinematic_) return;
  if (PhysicsWorld* w = BoundWorld()) return w->ApplyForce(body_, force, mode);
  // Unbound: integrate over one fixed step, as the world would.
  const float dt = static_cast<float>(engine().time().fixedDeltaTime());
  const float invMass = mass > 0 ? 1.0f / mass : 0.0f;
  // With mass 2 and a step of 0.02 s, a value of 10 adds 0.1 as Force, 0.2 as Acceleration, 5 as
  // Impulse and 10 as VelocityChange.
  switch (mode) {
    case ForceMode::Force: velocity_ += force * invMass * dt; break;
    case ForceMode::Acceleration: velocity_ += force * dt; break;
    case ForceMode::Impulse: velocity_ += force * invMass; break;
    case ForceMode::VelocityChange: velocity_ += force; break;
  }
}

void RigidBody::AddRelativeForce(const glm::vec3& forceLocal, ForceMode mode) {
  if (kinematic_) return;
  if (PhysicsWorld* w = BoundWorld()) return w->ApplyRelativeForce(body_, forceLocal, mode);
  // With no body to supply an orientation, the object's rotation turns the force into world axes,
  // and AddForce integrates it.
  AddForce(object().transform().WorldRotation() * forceLocal, mode);
}

}  // namespace mud::physics
