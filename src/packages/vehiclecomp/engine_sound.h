// The player car's engine note: one looping synthesised engine clip whose pitch follows the rpm and whose
// gain rises with the throttle, through the audio device service when there is one (silent backends keep
// the same calls; no device, no sound). Must not depend on input devices, rendering or game rules.
#pragma once
#include "engine/audio/audio.h"
#include "engine/core/engine.h"

namespace mud::vehicle {

// On the car object, beside its VehicleController.
class EngineSound : public Component {
public:
  std::string_view TypeName() const override { return "EngineSound"; }
  float idleGain = 0.35f;  // at closed throttle
  float fullGain = 0.8f;   // flat out
  // Pitch eases this fast toward the rpm's, so a gear change slurs instead of clicking.
  float pitchFollowPerSecond = 12.0f;

  audio::SourceId source() const { return source_; }
  float pitch() const { return pitch_; }

  ~EngineSound() override;

protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnDestroy() override;

private:
  audio::AudioDevice* device() const;
  audio::ClipId clip_;  // only when the car made its own clip
  audio::SourceId source_;
  float pitch_ = 0.0f;
};

}  // namespace mud::vehicle
