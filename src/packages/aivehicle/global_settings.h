// The opponent vehicle package's global settings: one process-wide object, like a settings asset that every
// scene shares, holding the mobile control scheme the settings screen chose. The race keeps running whatever
// it holds; on the desktop it only records the player's choice for whoever maps touch controls.
// Plain data; must not depend on the object core, input devices or game rules.
#pragma once
#include <string_view>

namespace mud::ai {

// The numbering is part of the package's contract: the settings screen stores and compares these values.
enum class MobileControlScheme : int {
  TouchScreen = 0,
  Gyro = 1,
  SteeringWheel = 2,
  Joystick = 3,
};

struct GlobalSettings {
  MobileControlScheme mobileControlScheme = MobileControlScheme::TouchScreen;

  // The one shared object. It lives for the whole run and survives every scene change.
  static GlobalSettings& Instance();
  // Back to the first-start values (tests, and a fresh start of the game's state).
  void Reset() { *this = GlobalSettings{}; }
};

}  // namespace mud::ai
