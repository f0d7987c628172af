// The chase camera of the player vehicle package: on the object that carries the race's view::Camera, it
// follows `target` from behind and above (near or far), or rides on its front bumper; looks a little ahead
// of where the car is going, pulls back and widens the view with speed, swings round faster the further a
// sharp turn has left it behind, looks back over the car on request, shakes on a knock, and keeps itself
// above the terrain between it and the car by sampling the heightfield. It moves only its own transform, and
// it is the one owner of the camera's field of view: the base view, plus its own widening with speed, plus
// the boost widening the nitro eases in. The player's camera settings (view::CameraSettings, when the app
// provides them) scale its chase distance and height, give the base view, and with reduce motion keep the
// shakes and the boost widening out. Must not depend on input
// devices or game rules.
#pragma once
#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"

namespace mud::vehicle {

// The views the camera offers, in the order a "next view" key walks them.
enum class CameraView { ChaseNear = 0, ChaseFar = 1, Bumper = 2 };
inline constexpr int kCameraViewCount = 3;

class FollowCamera : public Component {
public:
  std::string_view TypeName() const override { return "FollowCamera"; }

  // Puts the rig of a view into the fields below (chase views) or mounts the camera on the bumper.
  void SetView(CameraView view);
  CameraView view() const { return view_; }
  // While set, the camera looks back over the car (from in front of it, or from its rear bumper).
  bool lookBack = false;
  // A short knock: the view jolts by up to strengthMeters and settles over `seconds` (contact with a rival
  // or a prop). A stronger knock during a weaker one takes over.
  void Shake(float strengthMeters, float seconds);
  // The player asked for less motion (view::CameraSettings): no shake and no boost widening.
  bool ReducesMotion() const;

  // A camera watching a replay over a race held still: it eases by real time, and keeps the view it is given
  // instead of the player's chosen one.
  bool unscaledTime = false;
  bool followsChosenView = true;

  // The object to follow (the active car); empty holds the camera where it is. A camera let go while it
  // rides on the bumper first steps back to where the near chase would be, so the car it rode on drives away
  // in front of it rather than through it.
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
  float baseFieldOfViewDegrees = 60.0f;  // at a standstill without nitro; the camera settings replace it
  // The nitro's widening may take this share of the car's size on screen; the chase moves in for the rest
  // (so a boost feels fast without leaving the car a speck far ahead of the camera).
  float boostShrinkShare = 1.0f / 3.0f;
  float followRate = 7.0f;             // 1/s: how fast it closes on its place (exponential)
  float turnRate = 3.5f;               // 1/s: how fast it swings round behind a turning car ...
  float catchUpTurnRate = 9.0f;        // ... and up to this much faster when a sharp turn left it far behind
  float groundClearanceMeters = 0.8f;  // kept above the terrain under and in front of it
  float snapDistanceMeters = 40.0f;    // farther than this from its place (a reset, a new target): jump there

  // Where the camera wants to be and look this frame (after the terrain check), for tests and tools.
  glm::vec3 desiredPositionWorld() const { return desired_; }
  glm::vec3 lookPointWorld() const { return look_; }
  float extraFovDegrees() const { return speedWideningDegrees_; }
  float boostWideningDegrees() const { return boostWideningDegrees_; }

  // The nitro's widening over the base view, eased a `fraction` (0..1) of the way toward `targetDegrees`
  // (0 when not boosting); called once per physics step while the nitro has this camera.
  void EaseBoostWidening(float targetDegrees, float fraction);
  // The angle between where the camera looks from and the car's heading, degrees (0 right behind it).
  float headingLagDegrees() const { return headingLagDeg_; }

protected:
  void LateUpdate() override;
  bool OnlyLooks() const override { return true; }  // the rules never read where the camera is
  void OnDisable() override;

private:
  float GroundAt(const Object& target, float x, float z, float fallback) const;
  void Chase();
  // The chase's heading eased (or snapped) towards the car's nose and its travel.
  void SwingHeading(const Object& car, glm::vec3 flatVel, bool snap, float dt);
  // The lowest the camera may sit at `desired` to see the car over the ground between them.
  float GroundFloor(const Object& car, glm::vec3 desired, glm::vec3 carPos) const;
  void ApplyFieldOfView();
  float BoostCloseIn() const;
  void RideOnBumper(const Object& target, float dt);
  void StepOffTheBumper();
  glm::vec3 ShakeOffset(float dt);

  CameraView view_ = CameraView::ChaseNear;
  // Whether the last frame rode on the bumper, and the car's pose then: where to step back from when it is
  // let go.
  bool onBumper_ = false;
  glm::vec3 rodeAtPosition_{0.0f};
  glm::quat rodeAtRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  float shakeStrength_ = 0.0f;
  float shakeSeconds_ = 0.0f;
  float shakeLeft_ = 0.0f;
  float shakeClock_ = 0.0f;
  float headingLagDeg_ = 0.0f;
  glm::vec3 lastShake_{0.0f};  // taken off again before easing, so a knock never drifts the camera
  bool lookingBack_ = false;

  glm::vec3 heading_{0.0f, 0.0f, -1.0f};
  bool hasHeading_ = false;
  glm::vec3 lastTargetPosition_{0.0f};
  bool hasLastTarget_ = false;
  Id lastTargetId_;
  glm::vec3 desired_{0.0f};
  glm::vec3 look_{0.0f};
  float speedWideningDegrees_ = 0.0f;
  float boostWideningDegrees_ = 0.0f;
};

}  // namespace mud::vehicle
