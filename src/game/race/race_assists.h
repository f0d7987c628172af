// The driving help a race was started with: the rivals' difficulty and the player's driving assists, read
// once from the settings as the race scene is built, so the whole race keeps what it started with (a change
// in the pause panel's settings waits for the next race). The race's records keep an assisted run apart from
// the others, and its replay carries these. Plain data; reads the store through the settings table.
#pragma once
#include "engine/core/engine.h"

namespace game {

struct RaceAssists {
  int difficulty = 1;  // 0 easy, 1 normal, 2 hard: the rivals' pace and line
  int steering = 0;    // 0 off .. 3 strong
  bool brake = false;
  bool autoThrottle = false;
  bool autoRecover = false;

  // Any of the player's driving assists: such a run goes on the assisted board. The rivals' difficulty is
  // not one: it changes the rivals, never the player's own driving.
  bool AnyDriving() const { return steering > 0 || brake || autoThrottle || autoRecover; }
  // As the settings hold them now (missing ones as their defaults: Normal, none).
  static RaceAssists Stored(const mud::Engine& engine);
  friend bool operator==(const RaceAssists&, const RaceAssists&) = default;
};

}  // namespace game
