#include "packages/aivehicle/global_settings.h"

namespace mud::ai {

std::string_view MobileControlSchemeName(MobileControlScheme scheme) {
  switch (scheme) {
    case MobileControlScheme::TouchScreen: return "TouchScreen";
    case MobileControlScheme::Gyro: return "Gyro";
    case MobileControlScheme::SteeringWheel: return "SteeringWheel";
    case MobileControlScheme::Joystick: return "Joystick";
  }
  return "Unknown";
}

GlobalSettings& GlobalSettings::Instance() {
  static GlobalSettings settings;
  return settings;
}

}  // namespace mud::ai
