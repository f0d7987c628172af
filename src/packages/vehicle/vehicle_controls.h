// The one driving input value: keyboard, gamepad, touch controls, the autopilot and replays all write it,
// and the car reads nothing else. Plain data; must not depend on any input device or the object core.
#pragma once
#include <algorithm>
#include <cmath>

namespace mud::vehicle {

struct VehicleControls {
  float steer = 0.0f;      // -1 full left .. 1 full right
  float throttle = 0.0f;   // 0..1
  float brake = 0.0f;      // 0..1; held at a standstill it engages reverse
  float handbrake = 0.0f;  // 0..1; locks the rear wheels
  bool nitro = false;      // the nitro control is held
  // The push the nitro's rules give the car on this step along its own forward axis, whatever its mass: a
  // steady acceleration (m/s²) and a change of speed at once (m/s). Zero for none; the car spends both on
  // the step it reads them.
  float nitroPushMps2 = 0.0f;
  float nitroKickMps = 0.0f;

  // The same value with every axis in its range; NaN reads as released.
  VehicleControls Clamped() const {
    auto unit = [](float v, float lo) { return std::isfinite(v) ? std::clamp(v, lo, 1.0f) : 0.0f; };
    auto push = [](float v) { return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; };
    return VehicleControls{unit(steer, -1.0f), unit(throttle, 0.0f), unit(brake, 0.0f), unit(handbrake, 0.0f), nitro,
                           push(nitroPushMps2), push(nitroKickMps)};
  }
};

}  // namespace mud::vehicle
