/*
 * Turns a vibration request into one call on the first outlet that accepts it, rumble before
 * shake, then records it.
 */
#include "engine/platform/vibration.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace mud {

VibrationOutlet Vibration::Vibrate(float strength, float seconds) {
  // std::clamp would let NaN through, since comparisons with NaN are false. A refused request
  // leaves `last_` and `count_` unchanged.
  if (!std::isfinite(strength) || !std::isfinite(seconds)) {
    Log::Line("vibration: refused a non-finite request");
    return VibrationOutlet::None;
  }
  strength = std::clamp(strength, 0.0f, 1.0f);
  seconds = std::clamp(seconds, 0.0f, kMaxSeconds);
  VibrationOutlet outlet = VibrationOutlet::None;
  if (rumble_ && rumble_(strength, seconds)) {
    outlet = VibrationOutlet::Rumble;
  } else if (shake_) {
    shake_(strength, seconds);
    outlet = VibrationOutlet::CameraShake;
  }
  last_ = VibrationRecord{strength, seconds, outlet};
  ++count_;
  return outlet;
}

}  // namespace mud
