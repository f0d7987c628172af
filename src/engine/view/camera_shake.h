// The stand-in for a pad's rumble where none can rumble: a short decaying shake of the main camera's view
// (view::Camera::shakeOffset). A player who asked for less motion (CameraSettings::reduceMotion) gets none,
// and one under way stops when the setting is turned on. Reads the camera settings it is given; no game code.
#pragma once

#include "engine/core/engine.h"
#include "engine/view/camera_settings.h"

namespace mud::view {

class CameraShake {
public:
  explicit CameraShake(const CameraSettings* settings = nullptr) : settings_(settings) {}
  // strength 0..1 (the vibration's), over `seconds`.
  void Start(float strength, float seconds);
  // Moves the main camera's view for this frame, or puts it back once the shake is over.
  void Apply(Engine& engine, float dtSeconds);
  bool Shaking() const { return remaining_ > 0.0f; }

private:
  bool Reduced() const { return settings_ && settings_->reduceMotion; }
  const CameraSettings* settings_;
  float strength_ = 0.0f, remaining_ = 0.0f, total_ = 1.0f;
};

}  // namespace mud::view
