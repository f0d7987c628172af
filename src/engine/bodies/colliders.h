// Static colliders and trigger volumes as components: a box, a heightfield terrain, a triangle mesh and a
// box or sphere trigger, each made in the scene's physics world from the object's transform and tagged with
// the object's tag, so contact reports reach the object's components. Must not depend on rendering,
// vehicles or game rules.
#pragma once
#include <vector>

#include "engine/bodies/physics_binding.h"

namespace mud::physics {

// A solid, immovable box centred at `centerLocal` in the object's frame.
class BoxCollider : public PhysicsBinding {
public:
  std::string_view TypeName() const override { return "BoxCollider"; }
  glm::vec3 halfExtentsMeters{0.5f};
  glm::vec3 centerLocal{0.0f};

protected:
  BodyId CreateBody(PhysicsWorld& world, uint64_t userId) override;
};

// Heightfield terrain. The grid's origin is taken relative to the object's position; terrain does not turn.
class TerrainCollider : public PhysicsBinding {
public:
  std::string_view TypeName() const override { return "TerrainCollider"; }
  HeightGrid grid;
  float friction = 0.9f;

protected:
  BodyId CreateBody(PhysicsWorld& world, uint64_t userId) override;
};

// A static triangle mesh (ramps, rocks, walls) in the object's frame.
class MeshCollider : public PhysicsBinding {
public:
  std::string_view TypeName() const override { return "MeshCollider"; }
  std::vector<glm::vec3> verticesLocal;
  std::vector<uint32_t> indices;
  float friction = 0.7f;

protected:
  BodyId CreateBody(PhysicsWorld& world, uint64_t userId) override;
};

enum class TriggerShape { Box, Sphere };

// A volume that reports enter / stay / exit to its own object's components and to the object that moves
// through it (the car), with the other object. It follows its object if code moves it.
class TriggerVolume : public PhysicsBinding {
public:
  std::string_view TypeName() const override { return "TriggerVolume"; }
  TriggerShape shape = TriggerShape::Box;
  glm::vec3 halfExtentsMeters{0.5f};
  float radiusMeters = 0.5f;

protected:
  BodyId CreateBody(PhysicsWorld& world, uint64_t userId) override;
};

}  // namespace mud::physics
