/*
 * Turns a point into a distance along a route, and a car's last known distance into a place to set
 * it down again. Places are worked out as metres along the route and become world points only at
 * the end, the route's 2D y turning into world z. BackOnTrack picks a starting distance, then
 * steps it backwards past forbidden spans and other cars. The queries are const and leave the
 * guide's data unchanged.
 */
#include "game/race/track_guide.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace game {

TrackGuide::TrackGuide(levels::Route route, std::vector<float> roadHeightM, float trackWidthM, float startAtM,
                       std::vector<TrackGate> gates, std::vector<TrackSpan> noPlacing)
    : route_(std::move(route)),
      roadHeightM_(std::move(roadHeightM)),
      trackWidthM_(trackWidthM),
      startAtM_(startAtM),
      gates_(std::move(gates)),
      noPlacing_(std::move(noPlacing)) {
  std::sort(gates_.begin(), gates_.end(), [](const TrackGate& a, const TrackGate& b) { return a.atM < b.atM; });
}

float TrackGuide::RoadHeightAt(float atM) const {
  if (roadHeightM_.empty()) return 0.0f;
  // Samples lie kStepM apart, so a place 2.25 steps along blends samples 2 and 3 a quarter of the
  // way; past either end the end height holds.
  const float f = std::clamp(atM / levels::Route::kStepM, 0.0f, static_cast<float>(roadHeightM_.size() - 1));
  const size_t i = static_cast<size_t>(f);
  const size_t j = std::min(i + 1, roadHeightM_.size() - 1);
  const float t = f - static_cast<float>(i);
  return roadHeightM_[i] + (roadHeightM_[j] - roadHeightM_[i]) * t;
}

glm::vec3 TrackGuide::CentreAt(float atM) const {
  const glm::vec2 p = route_.PointAt(atM);
  return {p.x, RoadHeightAt(atM), p.y};
}

levels::Route::Projection TrackGuide::Locate(glm::vec2 pointM, float hintM) const {
  // Wide enough for a car that jumped a hairpin or slid a long way between two looks.
  constexpr float kSearchM = 80.0f;
  return route_.Project(pointM, hintM, kSearchM);
}

levels::Route::Projection TrackGuide::Locate(glm::vec2 pointM) const { return route_.Project(pointM); }

float TrackGuide::OutOfNoPlacing(float atM) const {
  // Spans may overlap or touch: keep stepping back until the place is in none of them.
  constexpr float kMarginM = 4.0f;
  for (bool moved = true; moved;) {
    moved = false;
    for (const TrackSpan& s : noPlacing_) {
      // With spans 100 to 120 and 90 to 97, a place at 110 moves to 96, then to 86. The strict
      // comparisons let it rest exactly on the margin, which ends the loop.
      if (atM > s.fromM - kMarginM && atM < s.toM + kMarginM) {
        atM = s.fromM - kMarginM;
        moved = true;
      }
    }
  }
  return atM;
}

TrackPlacement TrackGuide::BackOnTrack(float carAtM, float offTrackM, float lastGateAtM,
                                       std::span<const glm::vec2> othersM, std::span<const glm::vec2> comingM) const {
  TrackPlacement placed;
  if (!Valid()) return placed;
  const float length = route_.LengthM();
  // The finish line itself is a gate: stop short of it, so putting a car back never finishes a race.
  float lastPlace = length;
  for (const TrackGate& g : gates_)
    if (g.finish) lastPlace = std::min(lastPlace, g.atM - kCarClearanceM);

  // A car at 200 m and 10 m off the line starts from 197; at 60 m off it starts from the last
  // gate.
  float at = std::isfinite(carAtM) && std::isfinite(offTrackM) && offTrackM <= kReliableOffTrackM
                 ? carAtM - kBehindM
                 : lastGateAtM;
  if (!std::isfinite(at)) at = startAtM_;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  at = std::clamp(at, startAtM_, std::max(startAtM_, lastPlace));
  at = OutOfNoPlacing(at);
  auto near = [](std::span<const glm::vec2> cars, glm::vec2 here) {
    return std::any_of(cars.begin(), cars.end(), [&](glm::vec2 o) { return glm::length(o - here) < kCarClearanceM; });
  };
  // NaN means that no place clear of the standing cars has been found yet.
  float clearOfStanding = std::numeric_limits<float>::quiet_NaN();
  bool clearOfAll = false;
  const int tries = comingM.empty() ? kClearanceTries : kTrafficTries;
  for (int tried = 0; tried < tries; ++tried) {
    const glm::vec2 here = route_.PointAt(at);
    if (!near(othersM, here)) {
      if (std::isnan(clearOfStanding)) clearOfStanding = at;
      if (!near(comingM, here)) {
        clearOfAll = true;
        break;
      }
    }
    at = OutOfNoPlacing(at - kClearanceStepM);
  }
  if (!clearOfAll && !std::isnan(clearOfStanding)) at = clearOfStanding;
  // Stepping back may have gone behind the grid.
  at = std::max(at, startAtM_);

  placed.atM = at;
  placed.groundM = CentreAt(at);
  placed.headingDeg = route_.HeadingAt(at);
  return placed;
}

}  // namespace game
