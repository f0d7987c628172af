/*
 * Turns stored settings into the plain values a race starts with: Stored fills a fresh RaceAssists
 * through Read, one key at a time.
 */
#include "game/race/race_assists.h"

#include "game/settings/desktop_settings.h"
#include "game/settings/settings_keys.h"

namespace game {

namespace {

// The fallback serves only a key absent from the settings table; those Stored passes equal the
// struct's own defaults.
int Read(const mud::Engine& engine, std::string_view key, int fallback) {
  const SettingInfo* setting = FindSetting(key);
  return setting ? ReadSetting(engine, *setting) : fallback;
}

}  // namespace

RaceAssists RaceAssists::Stored(const mud::Engine& engine) {
  RaceAssists a;
  a.difficulty = Read(engine, keys::kDifficulty, 1);
  a.steering = Read(engine, keys::kSteeringAssist, 0);
  a.brake = Read(engine, keys::kBrakeAssist, 0) != 0;
  a.autoThrottle = Read(engine, keys::kAutoThrottle, 0) != 0;
  a.autoRecover = Read(engine, keys::kAutoRecover, 0) != 0;
  return a;
}

}  // namespace game
