#include "engine/core/transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cstring>

#include "engine/core/object.h"

namespace mud {

namespace {
template <typename T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

bool Transform::IsIdentityRoot() const {
  // Bit for bit: a -0 would carry its sign into the composed matrix, which would then no longer be the identity.
  static const glm::vec3 kZero(0.0f), kOne(1.0f);
  static const glm::quat kUnturned(1.0f, 0.0f, 0.0f, 0.0f);
  return owner_.parent() == nullptr && SameBits(localPosition, kZero) && SameBits(localRotation, kUnturned) &&
         SameBits(localScale, kOne);
}

glm::mat4 Transform::LocalMatrix() const {
  // Scale acts on a point first, then rotation, then translation, so an object's own scale never
  // stretches its offset.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition);
  m *= glm::mat4_cast(localRotation);
  return glm::scale(m, localScale);
}

glm::mat4 Transform::WorldMatrix() const {
  const Object* parent = owner_.parent();
  if (parent) return parent->transform().WorldMatrix() * LocalMatrix();
  // Translating by +0, turning by the unit quaternion and scaling by 1 make the identity with every zero +0.
  return IsIdentityRoot() ? glm::mat4(1.0f) : LocalMatrix();
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  // The identity's inverse as the general inverse makes it (zeros with its signs), worked out once.
  static const glm::mat4 kInverseOfIdentity = glm::inverse(glm::mat4(1.0f));
  const glm::mat4 inverse = IsIdentityRoot() ? kInverseOfIdentity : glm::inverse(WorldMatrix());
  return glm::vec3(inverse * glm::vec4(world, 1));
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
