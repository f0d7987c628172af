// The "vibrate" service the game rules call on crashes and rewards: a controller rumble when one
// can rumble, else a short camera shake, so the feedback exists on every machine. Both outlets
// are injected; the last request is kept so tests and automation can see it.
// Must not depend on SDL, the object core or game code (the caller checks the player's setting).
#pragma once
#include <functional>
#include <utility>

namespace mud {

enum class VibrationOutlet { None, Rumble, CameraShake };

struct VibrationRecord {
  float strength = 0.0f;  // 0..1
  float seconds = 0.0f;
  VibrationOutlet outlet = VibrationOutlet::None;
};

class Vibration {
public:
  // Returns false when the device cannot rumble right now (no controller, no motors).
  using RumbleFn = std::function<bool(float strength, float seconds)>;
  using CameraShakeFn = std::function<void(float strength, float seconds)>;

  // A phone's ordinary buzz: firm and short.
  static constexpr float kDefaultStrength = 0.7f;
  static constexpr float kDefaultSeconds = 0.25f;
  static constexpr float kMaxSeconds = 2.0f;  // longer feels like a fault, not feedback

  void SetRumble(RumbleFn rumble) { rumble_ = std::move(rumble); }
  void SetCameraShake(CameraShakeFn shake) { shake_ = std::move(shake); }

  // Strength is clamped to 0..1 and duration to 0..kMaxSeconds; non-finite values are refused
  // with a log line. Returns the outlet used (None when neither is available).
  VibrationOutlet Vibrate(float strength = kDefaultStrength, float seconds = kDefaultSeconds);

  const VibrationRecord& Last() const { return last_; }
  int Count() const { return count_; }  // accepted requests, whatever outlet served them

private:
  RumbleFn rumble_;
  CameraShakeFn shake_;
  VibrationRecord last_;
  int count_ = 0;
};

}  // namespace mud
