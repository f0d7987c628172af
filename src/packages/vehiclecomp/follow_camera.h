// The chase camera of the player vehicle package: on the object that carries the race's view::Camera, it
// follows `target` from behind and above, looks a little ahead of where the car is going, pulls back and
// widens the view with speed, and keeps itself above the terrain between it and the car by sampling the
// heightfield. It moves only its own transform (and adds its speed widening to the camera's field of view).
// The player's camera settings (view::CameraSettings, when the app provides them) scale its distance and
// height and move the base field of view its widening starts from.
// Must not depend on input devices or game rules.
#pragma once
#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"

namespace mud::vehicle {

class FollowCamera : public Component {
public:
  std::string_view TypeName() const override { return "FollowCamera"; }

  // The object to follow (the active car); empty holds the camera where it is.
  ObjectRef target;

  float distanceMeters = 6.2f;         // behind the car at a standstill
  float heightMeters = 2.3f;           // above the car's centre
  float lookHeightMeters = 0.9f;       // aim this far above the car's centre
  float lookAheadSeconds = 0.3f;       // aim where the car will be
  float maxLookAheadMeters = 8.0f;
  float distancePerMps = 0.05f;        // pulls back with speed ...
  float maxExtraDistanceMeters = 2.5f;
  float fovPerMps = 0.3f;              // ... and widens the view
  float maxExtraFovDegrees = 12.0f;
  float followRate = 7.0f;             // 1/s: how fast it closes on its place (exponential)
  float turnRate = 3.5f;               // 1/s: how fast it swings round behind a turning car
  float groundClearanceMeters = 0.8f;  // kept above the terrain under and in front of it
  float snapDistanceMeters = 40.0f;    // farther than this from its place (a reset, a new target): jump there

  // Where the camera wants to be and look this frame (after the terrain check), for tests and tools.
  glm::vec3 desiredPositionWorld() const { return desired_; }
  glm::vec3 lookPointWorld() const { return look_; }
  float extraFovDegrees() const { return appliedFov_; }

protected:
  void LateUpdate() override;
  void OnDisable() override;

private:
  float GroundAt(const Object& target, float x, float z, float fallback) const;
  void ApplyFov(float extra);

  glm::vec3 heading_{0.0f, 0.0f, -1.0f};
  bool hasHeading_ = false;
  glm::vec3 lastTargetPosition_{0.0f};
  bool hasLastTarget_ = false;
  Id lastTargetId_;
  glm::vec3 desired_{0.0f};
  glm::vec3 look_{0.0f};
  float appliedFov_ = 0.0f;
};

}  // namespace mud::vehicle
