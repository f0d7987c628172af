#include "packages/aivehicle/global_settings.h"

namespace mud::ai {

GlobalSettings& GlobalSettings::Instance() {
  static GlobalSettings settings;
  return settings;
}

}  // namespace mud::ai

// The settings screen stores and compares these numbers; renumbering them would break saved choices.
static_assert(static_cast<int>(mud::ai::MobileControlScheme::TouchScreen) == 0);
static_assert(static_cast<int>(mud::ai::MobileControlScheme::Gyro) == 1);
static_assert(static_cast<int>(mud::ai::MobileControlScheme::SteeringWheel) == 2);
static_assert(static_cast<int>(mud::ai::MobileControlScheme::Joystick) == 3);
