// The player's view preferences for chase cameras: which view (near, far, bumper), how far behind the car
// the camera sits (a factor on each camera's own distance) and the base vertical field of view before speed
// or nitro widen it, and whether the player asked for less motion.
// Set by the game's settings, read every frame by the cameras; plain data, no engine objects.
#pragma once

namespace mud::view {

struct CameraSettings {
  static constexpr float kDefaultFieldOfViewDegrees = 60.0f;  // the scene camera's own default
  float followDistanceScale = 1.0f;
  float fieldOfViewDegrees = kDefaultFieldOfViewDegrees;
  int view = 0;  // which view a race camera shows: 0 chase near, 1 chase far, 2 on the bumper
  // No shake (a knock, the stand-in for a pad's rumble), no widening of the view for a boost, no flash over
  // the screen: the view moves only as the car does.
  bool reduceMotion = false;
};

}  // namespace mud::view
