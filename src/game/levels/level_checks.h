// The rules a level must keep to be raceable, checked when it is loaded and again once its ground is made:
// the route stays inside the world and clear of itself, the start, gates and finish straddle the route in
// driving order and face along it, failure zones keep off the track, opponents have lines to follow, and
// the carved track is no steeper than the level allows. Messages are "FILE: FIELD: what is wrong".
// Plain data checks: must not depend on the engine, the renderer or physics.
#pragma once
#include <string>
#include <vector>

#include "game/levels/level_data.h"
#include "game/levels/route.h"

namespace game::levels {

struct LevelLayout;

// Checks that need only the file's data and its route.
std::vector<std::string> CheckLevel(const LevelData& level, const Route& route);
// Checks on the generated ground: track grade and cross slope, zones and water off the track.
std::vector<std::string> CheckLayout(const LevelData& level, const LevelLayout& layout);
// Checks against the car list: opponents' cars exist.
std::vector<std::string> CheckCars(const LevelData& level, int carCount);

// Figures that describe how hard a level is (for the difficulty ramp and the validator's table).
struct LevelFigures {
  float routeLengthM = 0;
  float raceLengthM = 0;     // start to finish
  float turningDeg = 0;      // total turning between start and finish
  float climbM = 0;          // total ascent along the track
  float heightRangeM = 0;    // highest minus lowest point of the track
  float meanSkill = 0;
  float maxSkill = 0;
  float allowanceSecondsPerKm = 0;  // (levelTime + every checkpoint's time) per km of race
};
LevelFigures FiguresOf(const LevelData& level, const Route& route, const LevelLayout* layout = nullptr);

}  // namespace game::levels
