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
  def.grid.originWorld += object().transform().WorldPosition();
  def.friction = friction;
  def.userId = userId;
  def.tag = object().tag();
  return world.CreateHeightfield(def);
}

const HeightGrid* TerrainCollider::worldGrid() const {
  const PhysicsScene* ps = physicsScene();
  if (!ps || !isBound()) return nullptr;
  const glm::vec3 o = grid.originWorld + object().transform().WorldPosition();
  return ps->world().TerrainAt(o.x + grid.SizeXMeters() * 0.5f, o.z + grid.SizeZMeters() * 0.5f);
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
