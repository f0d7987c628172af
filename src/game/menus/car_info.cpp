/*
 * Condenses a car's data into four bar values by deriving one figure per bar and mapping it
 * linearly from a fixed range.
 */
#include "game/menus/car_info.h"

#include <algorithm>

#include "packages/vehicle/car_profile.h"

namespace game {

namespace {

constexpr float kMinBar = 5.0f, kMaxBar = 100.0f;
constexpr float kGravityMps2 = 9.81f;
constexpr float kGripReferenceSpeedMps = 30.0f;  // a brisk corner on a dirt track

float OnScale(float value, float low, float high) {
  return std::clamp((value - low) / (high - low) * 100.0f, kMinBar, kMaxBar);
}

}  // namespace

CarSpecBars SpecBarsFor(const mud::vehicle::CarProfile& car) {
  // The floor keeps both divisions by mass finite for a zero mass.
  const float massKg = std::max(car.massKg, 1.0f);
  const float powerToWeight = car.engine.powerKw / (massKg / 1000.0f);
  const auto& h = car.handling;
  // Downforce grows with speed squared: at 1000 kg a coefficient of 1 gives 900 / 9810, about 0.09
  // of the weight.
  const float downforceShare = h.downforce * kGripReferenceSpeedMps * kGripReferenceSpeedMps / (massKg * kGravityMps2);
  const float gripIndex = h.grip * (1.0f + h.rearGripFactor) * 0.5f * (1.0f + downforceShare);
  return {OnScale(car.topSpeedKmh, 100.0f, 240.0f), OnScale(powerToWeight, 40.0f, 240.0f),
          OnScale(h.brakeDecelG, 0.6f, 1.3f), OnScale(gripIndex, 0.8f, 1.55f)};
}

}  // namespace game
