// The common base of every component that puts its object into the scene's physics world (rigid bodies,
// static colliders, trigger volumes): creates the body from the object's transform when the object first
// shows, removes it when the object is hidden or destroyed, and keeps body and transform in step.
// Must not depend on rendering, vehicles or game rules.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"

namespace mud::physics {

class PhysicsScene;

class PhysicsBinding : public Component {
public:
  // The body in the scene's world; null before the object first shows, while hidden, in a scene without
  // physics, and after destruction.
  BodyId bodyId() const { return body_; }
  bool isBound() const;
  PhysicsScene* physicsScene() const;
  // Puts the object where its body is now, for code that moved the body directly (a car reset).
  void SyncTransformFromBody();

protected:
  void Awake() override { Bind(); }
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Makes the body at the object's current world pose; userId carries the object's id.
  virtual BodyId CreateBody(PhysicsWorld& world, uint64_t userId) = 0;
  // Called once a body is bound (made or wrapped), to apply settings made before there was one.
  virtual void OnBound(PhysicsWorld& world) {}
  // Dynamic bodies drive their transform; the rest follow theirs.
  virtual bool DrivesTransform(const PhysicsWorld& world) const { return false; }
  // Whether this kind of binding ever drives its transform (a rigid body may, a collider or trigger never):
  // only those are looked at after each step.
  virtual bool MayDriveTransform() const { return false; }

  void Bind();
  void Unbind();
  // Takes over a body made elsewhere (a car chassis): it is moved and read like an own body but the maker
  // destroys it. Replaces (and destroys) an own body made before.
  void Wrap(BodyId external);

  BodyId body_;
  bool owned_ = true;

private:
  friend class PhysicsScene;
  void RememberPose();
  // Code moved the object since the last step: teleport the body there.
  void PushPoseIfMoved(PhysicsWorld& world);
  void PullPose(const PhysicsWorld& world);
  glm::vec3 lastPosition_{0.0f};
  glm::quat lastRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  bool lastRotationOffUnit_ = false;  // lastRotation_ a touch off unit length: never skipped (below)
  // The local poses up the parent chain when lastPosition_ was taken: while none has changed the world pose is
  // the same, so most bodies (props, gates, the ground) skip composing it again every step.
  struct LocalPose {
    const Object* object = nullptr;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
  };
  static constexpr int kStampDepth = 4;
  LocalPose stamp_[kStampDepth];
  int stampLevels_ = 0;  // 0: nothing stamped (a deeper chain always composes)
  void StampLocalPoses();
  bool LocalPosesUnchanged() const;
};

}  // namespace mud::physics
