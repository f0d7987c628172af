/*
 * Composes an object's local position, rotation and scale into matrices and converts between local
 * and world space. The world getters recurse through the owner's parents, and a root's local
 * values are its world values. The world setters undo the parent's transform and store a local
 * value, so the object still follows its parent afterwards.
 */
#include "engine/core/transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/object.h"

namespace mud {

glm::mat4 Transform::LocalMatrix() const {
  // Scale acts on a point first, then rotation, then translation, so an object's own scale never
  // stretches its offset.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition);
  m *= glm::mat4_cast(localRotation);
  return glm::scale(m, localScale);
}

glm::mat4 Transform::WorldMatrix() const {
  const Object* parent = owner_.parent();
  return parent ? parent->transform().WorldMatrix() * LocalMatrix() : LocalMatrix();
}

glm::vec3 Transform::WorldPosition() const {
  const Object* parent = owner_.parent();
  return parent ? parent->transform().TransformPoint(localPosition) : localPosition;
}

glm::quat Transform::WorldRotation() const {
  const Object* parent = owner_.parent();
  return parent ? parent->transform().WorldRotation() * localRotation : localRotation;
}

void Transform::SetWorldPosition(const glm::vec3& position) {
  const Object* parent = owner_.parent();
  // Inverts the parent's world matrix, so no scale along the chain may be zero.
  localPosition = parent ? parent->transform().InverseTransformPoint(position) : position;
}

void Transform::SetWorldRotation(const glm::quat& rotation) {
  const Object* parent = owner_.parent();
  localRotation = parent ? glm::inverse(parent->transform().WorldRotation()) * rotation : rotation;
}

void Transform::SetLocalEulerDegrees(const glm::vec3& d) {
  const glm::vec3 r = glm::radians(d);
  localRotation = glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                  glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 Transform::LocalEulerDegrees() const {
  // Inverse of the yaw-pitch-roll order above.
  const glm::mat3 m = glm::mat3_cast(localRotation);
  // The clamp keeps a rounding excess such as 1.0000001 from turning asin into NaN. Pitch comes
  // back within 90 degrees either way: a set pitch of 100 reads as 80, with yaw and roll half a
  // turn round.
  const float pitch = std::asin(glm::clamp(-m[2][1], -1.0f, 1.0f));
  const float yaw = std::atan2(m[2][0], m[2][2]);
  const float roll = std::atan2(m[0][1], m[1][1]);
  return glm::degrees(glm::vec3(pitch, yaw, roll));
}

}  // namespace mud
