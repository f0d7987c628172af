#include "engine/bodies/physics_scene.h"

#include <algorithm>

#include "engine/bodies/physics_binding.h"

namespace mud::physics {

PhysicsScene::PhysicsScene(const WorldDef& def) : world_(def) {}

PhysicsScene::~PhysicsScene() = default;

PhysicsScene* PhysicsScene::Of(const Component& component) {
  return component.object().scene().GetSystem<PhysicsScene>();
}

void PhysicsScene::Register(PhysicsBinding& binding) {
  registry_ = binding.registryPtr();
  if (std::find(bindings_.begin(), bindings_.end(), binding.id()) != bindings_.end()) return;
  bindings_.push_back(binding.id());
  if (binding.MayDriveTransform()) drivers_.push_back(binding.id());
}

void PhysicsScene::Unregister(const PhysicsBinding& binding) {
  std::erase(bindings_, binding.id());
  std::erase(drivers_, binding.id());
}

void PhysicsScene::AddStepHook(const Component& owner, std::function<void(float)> hook) {
  registry_ = owner.registryPtr();
  hooks_.push_back({owner.id(), std::move(hook)});
}

void PhysicsScene::RemoveStepHooks(Id owner) {
  std::erase_if(hooks_, [owner](const Hook& h) { return h.owner == owner; });
}

PhysicsBinding* PhysicsScene::Resolve(Id id) const {
  if (!registry_) return nullptr;
  return static_cast<PhysicsBinding*>(registry_->components.Resolve(id));
}

Object* PhysicsScene::ObjectOf(BodyId body) const {
  if (!registry_ || !world_.IsValid(body)) return nullptr;
  Object* o = registry_->objects.Resolve(UnpackObjectId(world_.UserId(body)));
  return o && !o->destroyed() ? o : nullptr;
}

void PhysicsScene::FixedStep(double dtSeconds) {
  const float dt = static_cast<float>(dtSeconds);
  // Objects that code moved since the last step (a reset, a teleport, a kinematic mover) take their body along.
  // One pass drops the bindings gone and pushes the rest in order: a push only moves its own body (it never
  // registers or unregisters a binding), and one whose objects stand as they were is passed by first.
  size_t kept = 0;
  for (size_t i = 0; i < bindings_.size(); ++i) {
    PhysicsBinding* b = Resolve(bindings_[i]);
    if (!b) continue;
    bindings_[kept++] = bindings_[i];
    if (b->body_ && !b->LocalPosesUnchanged() && world_.IsValid(b->body_)) b->PushPoseIfMoved(world_);
  }
  bindings_.resize(kept);
  std::erase_if(drivers_, [this](Id id) { return Resolve(id) == nullptr; });

  // Vehicles put their forces on now, after every component's FixedUpdate has written its input.
  std::erase_if(hooks_, [this](const Hook& h) { return registry_ && !registry_->components.Resolve(h.owner); });
  for (size_t i = 0; i < hooks_.size(); ++i) {
    if (registry_ && !registry_->components.Resolve(hooks_[i].owner)) continue;
    auto call = hooks_[i].call;  // a hook may add or remove hooks
    call(dt);
  }

  world_.Step(dt);

  // Bodies the world moved go back to their objects; colliders and triggers never are.
  walking_.assign(drivers_.begin(), drivers_.end());
  for (Id id : walking_)
    if (PhysicsBinding* b = Resolve(id); b && b->body_ && world_.IsValid(b->body_) && b->DrivesTransform(world_))
      b->PullPose(world_);

  // Contact reports go out after the step, never from inside the physics library.
  Dispatch(world_.DrainContacts());
}

void PhysicsScene::Dispatch(const std::vector<ContactEvent>& events) {
  if (!registry_) return;
  auto live = [this](uint64_t userId) -> Object* {
    if (userId == 0) return nullptr;
    Object* o = registry_->objects.Resolve(UnpackObjectId(userId));
    return o && !o->destroyed() ? o : nullptr;
  };
  std::vector<Id> componentIds;
  for (const ContactEvent& e : events) {
    Object* self = live(e.selfUserId);
    if (!self || !live(e.otherUserId) || !self->activeInHierarchy()) continue;
    componentIds.clear();
    for (const auto& c : self->components()) componentIds.push_back(c->id());
    for (Id cid : componentIds) {
      // Re-resolved before every call: an earlier handler may have destroyed either object or this component.
      self = live(e.selfUserId);
      Object* other = live(e.otherUserId);
      if (!self || !other) break;
      Component* c = registry_->components.Resolve(cid);
      if (!c) continue;
      switch (e.kind) {
        case ContactKind::TriggerEnter: c->OnTriggerEnter(*other); break;
        case ContactKind::TriggerStay: c->OnTriggerStay(*other); break;
        case ContactKind::TriggerExit: c->OnTriggerExit(*other); break;
        case ContactKind::CollisionEnter: c->OnCollisionEnter(*other); break;
      }
    }
  }
}

}  // namespace mud::physics
