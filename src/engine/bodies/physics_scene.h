// The physics scene system: owns a scene's PhysicsWorld and binds it to the scene's objects. Each fixed step
// it moves bodies whose objects were moved by code, runs the step hooks (vehicles), steps the world once,
// writes body poses back to the transforms and then hands the buffered contact reports to the components of
// both objects. Objects and bodies know each other only by ids: the object's Id is packed into the body's
// user id. Must not depend on rendering, vehicles or game rules.
//
// A scene builder adds it with scene.AddSystem<mud::physics::PhysicsScene>(); components find it through
// PhysicsScene::Of(component).
#pragma once
#include <functional>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"

namespace mud::physics {

// An object's Id as a body user id, and back. Generations are never 0, so neither is a packed live id.
inline uint64_t PackObjectId(Id id) { return (static_cast<uint64_t>(id.generation) << 32) | id.index; }
inline Id UnpackObjectId(uint64_t userId) {
  return Id{static_cast<uint32_t>(userId & 0xffffffffu), static_cast<uint32_t>(userId >> 32)};
}

class PhysicsBinding;

class PhysicsScene : public SceneSystem {
public:
  explicit PhysicsScene(const WorldDef& def = WorldDef{});
  ~PhysicsScene() override;

  // The physics scene of the component's scene, or null (menus have none).
  static PhysicsScene* Of(const Component& component);

  PhysicsWorld& world() { return world_; }
  const PhysicsWorld& world() const { return world_; }

  void FixedStep(double fixedDeltaSeconds) override;

  // The live object a body belongs to, or null (terrain made without an object, destroyed objects).
  Object* ObjectOf(BodyId body) const;

  // A call made every step just before the world steps, for as long as its owner component lives, whether
  // the owner is enabled or not (a switched-off car still rolls on its wheels). Hooks run in the order added.
  void AddStepHook(const Component& owner, std::function<void(float dtSeconds)> hook);
  void RemoveStepHooks(Id ownerComponent);

  // Bindings register themselves; the system keeps only their component ids.
  void Register(PhysicsBinding& binding);
  void Unregister(const PhysicsBinding& binding);

  uint64_t stepCount() const { return world_.StepCount(); }

private:
  PhysicsBinding* Resolve(Id id) const;
  void Dispatch(const std::vector<ContactEvent>& events);

  PhysicsWorld world_;
  const Registry* registry_ = nullptr;
  std::vector<Id> bindings_;
  std::vector<Id> drivers_;  // those of bindings_ that may drive their transform, in the same order
  std::vector<Id> walking_;  // a step's copy of drivers_, kept so the step allocates nothing
  struct Hook {
    Id owner;
    std::function<void(float)> call;
  };
  std::vector<Hook> hooks_;
};

}  // namespace mud::physics
