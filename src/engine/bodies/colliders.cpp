/*
 * Each collider's CreateBody fills a definition from the component's fields and its object's world
 * position, then hands it to the physics world. PhysicsBinding::Bind calls it while no body is
 * bound and keeps the returned id. The packed object id in userId is what contact dispatch later
 * resolves back to the object.
 */
#include "engine/bodies/colliders.h"

#include "engine/bodies/physics_scene.h"

namespace mud::physics {

BodyId BoxCollider::CreateBody(PhysicsWorld& world, uint64_t userId) {
  // A static body whose frame is the object's, with the box placed inside it, so moving the object moves
  // the box without recomputing the offset.
  BodyDef def;
  def.shape = Shape::Compound({Shape::Box(halfExtentsMeters).At(centerLocal)});
  def.massKg = 0.0f;
  def.positionWorld = object().transform().WorldPosition();
  def.rotationWorld = glm::normalize(object().transform().WorldRotation());
  def.userId = userId;
  def.tag = object().tag();
  return world.CreateBody(def);
}

BodyId TerrainCollider::CreateBody(PhysicsWorld& world, uint64_t userId) {
  HeightfieldDef def;
  def.grid = grid;
  const glm::vec3 at = object().transform().WorldPosition();
  // Shifts the definition's copy, so the component's own grid stays relative and a later rebind
  // does not add the position twice. An object at (10, 2, -5) moves originM by (10, -5) and
  // baseHeightM by 2.
  def.grid.originM += glm::vec2(at.x, at.z);
  def.grid.baseHeightM += at.y;
  def.friction = friction;
  def.userId = userId;
  def.tag = object().tag();
  return world.CreateHeightfield(def);
}

BodyId MeshCollider::CreateBody(PhysicsWorld& world, uint64_t userId) {
  TriangleMeshDef def;
  def.verticesLocal = verticesLocal;
  def.indices = indices;
  def.positionWorld = object().transform().WorldPosition();
  def.rotationWorld = glm::normalize(object().transform().WorldRotation());
  def.friction = friction;
  def.userId = userId;
  def.tag = object().tag();
  return world.CreateTriangleMesh(def);
}

BodyId TriggerVolume::CreateBody(PhysicsWorld& world, uint64_t userId) {
  TriggerDef def;
  // Two enums share this name, so the value is mapped by enumerator and does not depend on their
  // order matching.
  def.shape = shape == TriggerShape::Box ? mud::TriggerShape::Box : mud::TriggerShape::Sphere;
  def.halfExtentsMeters = halfExtentsMeters;
  def.radiusMeters = radiusMeters;
  def.positionWorld = object().transform().WorldPosition();
  def.rotationWorld = glm::normalize(object().transform().WorldRotation());
  def.userId = userId;
  def.tag = object().tag();
  return world.CreateTrigger(def);
}

}  // namespace mud::physics
