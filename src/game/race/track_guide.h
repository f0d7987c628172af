// The track as the race's guides read it: the centre line with its road heights and width, the gates in
// driving order, and the stretches where a car must not be set down (ramps and their landings, fords).
// Answers where a car is along the track and where "back to the track" puts it. Plain geometry, built by
// the scene builder from a level's layout; must not depend on the engine's objects, rendering or physics.
#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <span>
#include <vector>

#include "game/levels/route.h"

namespace game {

// A gate the player drives through: checkpoints in order, the finish last.
struct TrackGate {
  float atM = 0.0f;  // along the route
  glm::vec2 positionM{0.0f};
  float headingDeg = 0.0f;
  float widthM = 16.0f;
  bool finish = false;
};

// A stretch of the route, from one distance to another.
struct TrackSpan {
  float fromM = 0.0f;
  float toM = 0.0f;
};

// Where back-to-track puts a car: a point on the road's centre line (road height) and the heading along it.
struct TrackPlacement {
  glm::vec3 groundM{0.0f};
  float headingDeg = 0.0f;
  float atM = 0.0f;
};

class TrackGuide {
public:
  // How far from the centre line a car can be while its place along the route still reads true; farther
  // out (thrown over a hill, lost in the desert) back-to-track falls back on the last gate.
  static constexpr float kReliableOffTrackM = 45.0f;
  // Back-to-track lands this far behind the nearest point, so it never gains the player ground.
  static constexpr float kBehindM = 3.0f;
  // Room kept round another car at the chosen place; the place moves back a step at a time until clear.
  static constexpr float kCarClearanceM = 6.0f;
  static constexpr float kClearanceStepM = 7.0f;
  static constexpr int kClearanceTries = 6;
  // Rivals arriving from behind may push the place further back than a car standing would, behind them:
  // they would pass a car set down in front of them anyway, after running into it.
  static constexpr int kTrafficTries = 10;

  TrackGuide() = default;
  // roadHeightM holds one height per route sample (as the level layout gives it); gates in driving order.
  TrackGuide(levels::Route route, std::vector<float> roadHeightM, float trackWidthM, float startAtM,
             std::vector<TrackGate> gates, std::vector<TrackSpan> noPlacing);

  bool Valid() const { return !route_.Empty(); }
  const levels::Route& route() const { return route_; }
  float LengthM() const { return route_.LengthM(); }
  float HalfWidthM() const { return trackWidthM_ * 0.5f; }
  float StartAtM() const { return startAtM_; }  // the grid's pole
  const std::vector<TrackGate>& gates() const { return gates_; }
  const std::vector<TrackSpan>& noPlacing() const { return noPlacing_; }

  float RoadHeightAt(float atM) const;
  glm::vec3 CentreAt(float atM) const;  // on the centre line at road height

  // Where a point is along the route, searched near the last known distance so a route that passes close
  // to itself keeps the pass the car is on.
  levels::Route::Projection Locate(glm::vec2 pointM, float hintM) const;
  // The same over the whole route (the first look, with nothing known yet).
  levels::Route::Projection Locate(glm::vec2 pointM) const;

  // Back on the track: on the centre line at the nearest point behind the car (`carAtM` and how far off the
  // line it is, as Locate gave them), or at `lastGateAtM` when the car is too far off for its place to read
  // true; moved back past any stretch where a car must not be set down, and back again while another car
  // (`othersM`, world x/z) stands there. Never past the finish, never behind the start grid. `comingM` are
  // places other cars are about to drive through (a rival arriving from behind): a place clear of them too
  // is taken when one is within kTrafficTries steps, so a car set down at rest is not run into; else the
  // first place clear of the standing cars, as if nothing were coming.
  TrackPlacement BackOnTrack(float carAtM, float offTrackM, float lastGateAtM,
                             std::span<const glm::vec2> othersM = {}, std::span<const glm::vec2> comingM = {}) const;

private:
  float OutOfNoPlacing(float atM) const;

  levels::Route route_;
  std::vector<float> roadHeightM_;
  float trackWidthM_ = 12.0f;
  float startAtM_ = 0.0f;
  std::vector<TrackGate> gates_;
  std::vector<TrackSpan> noPlacing_;
};

}  // namespace game
