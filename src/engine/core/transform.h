// Position, rotation and scale of an object relative to its parent.
// World values are composed through the parent chain on demand (scenes are small; no caching to go stale); a
// root left at the origin, unturned and unscaled (a group object) stands for the identity without composing it.
// Axes: Y up, an object faces its local -Z ("forward", as cameras and cars do), +X is its right.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace mud {

class Object;

class Transform {
public:
  explicit Transform(Object& owner) : owner_(owner) {}

  glm::vec3 localPosition{0.0f};
  glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale{1.0f};

  glm::mat4 LocalMatrix() const;
  glm::mat4 WorldMatrix() const;
  glm::vec3 WorldPosition() const;
  glm::quat WorldRotation() const;
  void SetWorldPosition(const glm::vec3& position);
  void SetWorldRotation(const glm::quat& rotation);
  // Euler angles in degrees (pitch x, yaw y, roll z), applied yaw-pitch-roll.
  void SetLocalEulerDegrees(const glm::vec3& degrees);
  glm::vec3 LocalEulerDegrees() const;

  glm::vec3 Forward() const { return WorldRotation() * glm::vec3(0, 0, -1); }
  glm::vec3 Right() const { return WorldRotation() * glm::vec3(1, 0, 0); }
  glm::vec3 Up() const { return WorldRotation() * glm::vec3(0, 1, 0); }
  glm::vec3 TransformPoint(const glm::vec3& local) const { return glm::vec3(WorldMatrix() * glm::vec4(local, 1)); }
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;

  // No parent, and the pose bit for bit as a new object's: its local and world matrices are the identity
  // exactly, and so is (to the bit) the inverse of that.
  bool IsIdentityRoot() const;

private:
  Object& owner_;
};

}  // namespace mud
