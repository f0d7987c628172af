// The racing line the computer drivers follow: an ordered list of waypoints (with optional width and speed
// cap) smoothed into a dense path, with closest-point and look-ahead queries, curvature, the speed a bend
// allows for a given grip, a braking-aware speed profile and race progress along the line.
// Plain data and maths only: must not depend on the physics world, the object core or game rules.
#pragma once
#include <glm/vec3.hpp>

#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace mud::ai {

// One point the level designer places on the track.
struct Waypoint {
  glm::vec3 positionWorld{0.0f};
  // Drivable width centred on the line here, metres; 0 takes the line's default.
  float widthMeters = 0.0f;
  // A speed the designer wants respected at this point (a jump lip, a water splash), m/s; 0 for none.
  float targetSpeedMps = 0.0f;
};

// How the drivers take the hazards a track marks on their lines: to what speed they ease off, and over how
// much of the line before the hazard starts and after it ends. Tuned for the game's cars at every skill.
struct HazardPace {
  float speedMps;
  float beforeM;
  float afterM;
};
// A jump: from well before the lip (room to brake) until the car is down again past the ramp.
inline constexpr HazardPace kJumpPace{17.0f, 30.0f, 4.0f};
// Water across the track: slow enough not to float or spin in the splash.
inline constexpr HazardPace kWaterSplashPace{12.0f, 6.0f, 6.0f};
static_assert(kWaterSplashPace.beforeM == kWaterSplashPace.afterM, "a splash is as long on either side of the water");

// Where a position lies relative to the line.
struct LineProjection {
  float distanceMeters = 0.0f;     // along the line from its first point (within one lap on a loop)
  glm::vec3 pointWorld{0.0f};      // the closest point on the line
  glm::vec3 tangentWorld{0.0f, 0.0f, -1.0f};  // unit direction of travel, horizontal
  float lateralMeters = 0.0f;      // signed horizontal offset, positive to the right of the direction of travel
  float gapMeters = 0.0f;          // horizontal distance from the position to the line
};

class RacingLine {
public:
  static constexpr float kDefaultWidthMeters = 8.0f;
  // Spacing of the smoothed path (made exact per line). Fine enough that the polyline hugs the spline within
  // centimetres.
  static constexpr float kSampleSpacingMeters = 1.5f;
  // Half the chord used to measure curvature: long enough to ignore sampling noise, short enough for hairpins.
  static constexpr float kCurvatureSpanMeters = 5.0f;

  RacingLine() = default;
  // The line runs through every waypoint in order (a centripetal Catmull-Rom curve, so uneven spacing never
  // makes loops or overshoots). A closed loop joins the last waypoint back to the first. Fewer than two
  // distinct waypoints give an invalid line, which drivers treat as "no line": a log line, safe controls.
  explicit RacingLine(std::vector<Waypoint> waypoints, bool closedLoop = true,
                      float defaultWidthMeters = kDefaultWidthMeters);
  static RacingLine Through(const std::vector<glm::vec3>& positionsWorld, bool closedLoop = true);

  bool IsValid() const { return samples_.size() >= 2 && lengthMeters_ > 0.0f; }
  bool closedLoop() const { return closed_; }
  const std::vector<Waypoint>& waypoints() const { return waypoints_; }
  // One lap on a loop, start to end on an open line.
  float LengthMeters() const { return lengthMeters_; }

  // On a loop: into [0, length). On an open line: clamped to [0, length].
  float Wrap(float distanceMeters) const;
  // Shortest signed way from a to b along the line (on a loop, within ±half a lap).
  float Delta(float fromMeters, float toMeters) const;

  // Closest point over the whole line.
  LineProjection Project(const glm::vec3& positionWorld) const;
  // Closest point within [hint - backMeters, hint + aheadMeters]: cheap, and never jumps to another branch
  // where the track passes near itself.
  LineProjection ProjectNear(const glm::vec3& positionWorld, float hintMeters, float backMeters,
                             float aheadMeters) const;
  // Bounds on the distance any ProjectNear with these arguments answers, wherever the position is: a caller
  // that would pass over every answer between them need not search. On a loop the answer may wrap past the
  // lap's end, so there the bounds are the whole lap.
  std::pair<float, float> NearReach(float hintMeters, float backMeters, float aheadMeters) const;

  glm::vec3 PointAt(float distanceMeters) const;
  glm::vec3 TangentAt(float distanceMeters) const;  // unit, horizontal
  glm::vec3 RightAt(float distanceMeters) const;    // unit, horizontal, to the right of travel
  float WidthAt(float distanceMeters) const;
  float TargetSpeedAt(float distanceMeters) const;  // 0 when the designer set none
  // Horizontal curvature, 1/metres (0 on a straight), from the circle through the points a span either side.
  float CurvatureAt(float distanceMeters, float spanMeters = kCurvatureSpanMeters) const;
  // The steady speed a bend allows: lateral grip × g = v² × curvature, capped by the designer's speed.
  // Unlimited bends (straights) return topSpeedMps.
  float BendSpeedMps(float distanceMeters, float grip, float topSpeedMps, float gravityMps2 = 9.81f) const;
  // Yaw of the direction of travel (0 faces -Z, counter-clockwise seen from above, as the cars use it).
  float YawAt(float distanceMeters) const;

private:
  struct Sample {
    glm::vec3 positionWorld;
    float distanceMeters;
    float widthMeters;
    float targetSpeedMps;
    glm::vec3 tangentWorld;  // unit, horizontal
  };
  size_t SegmentAt(float wrappedDistance) const;  // index i of the sample that starts the segment
  // The two samples around a distance and how far between them it lies (0 at i, 1 at j).
  struct Bracket {
    size_t i, j;
    float t;
  };
  Bracket BracketAt(float distance) const;
  size_t SegmentCount() const { return closed_ ? samples_.size() : samples_.size() - 1; }
  // The closest point found so far; the rest of a projection is worked out once, for the one found last.
  struct Closest {
    static constexpr size_t kNone = static_cast<size_t>(-1);
    size_t segment = kNone;
    float t = 0.0f;
    glm::vec3 pointWorld{0.0f};
    float gap2 = std::numeric_limits<float>::max();
  };
  // Projects onto segment i (which ends at sample i+1, or sample 0 on a loop's last segment): kept when closer.
  void ProjectOnSegment(size_t i, const glm::vec3& p, Closest& best) const;
  LineProjection Describe(const glm::vec3& p, const Closest& closest) const;

  // The constructor's stages, in order. Keeps the usable waypoints (false when too few are left).
  bool KeepWaypoints(std::vector<Waypoint>& given, float defaultWidthMeters);
  // The curve through them, densely sampled; then each sample's distance along it, the line's length and
  // where the designer's speeds sit, as (distance, speed).
  void SampleCurve();
  std::vector<std::pair<float, float>> MeasureCurve();
  // The curve again at one exact spacing, the designer's speeds on their nearest samples.
  void Resample(const std::vector<std::pair<float, float>>& speedCaps);
  // Each sample's direction of travel and each segment's worked-out form.
  void FinishSamples();

  // Segment i (sample i to the next) as the projection reads it, worked out once: a driver projects onto
  // a dozen segments or more each step.
  struct Segment {
    glm::vec3 startWorld;
    glm::vec3 deltaWorld;  // to the segment's end
    glm::vec3 horizontal;  // deltaWorld without its height
    float horizontalLength2;
  };

  std::vector<Waypoint> waypoints_;
  std::vector<Sample> samples_;
  std::vector<Segment> segments_;
  bool closed_ = true;
  float lengthMeters_ = 0.0f;
  float spacingMeters_ = kSampleSpacingMeters;
};

// The line's bends sampled once, so drivers can ask each step how fast they may go: each bend's speed for a
// grip, and the speed from which every bend ahead can still be made braking at a given deceleration. Grip and
// braking are arguments, so each driver (and a driver learning its ground) asks with its own.
class SpeedProfile {
public:
  static constexpr float kStepMeters = 2.0f;

  SpeedProfile() = default;
  explicit SpeedProfile(const RacingLine& line, float gravityMps2 = 9.81f);
  bool empty() const { return samples_.empty(); }

  // The steady speed the bend at this distance allows with lateral grip `grip` (a share of g), capped by the
  // designer's speed and topSpeedMps; the tightest curvature within half a step either side counts.
  float BendSpeedAt(float distanceMeters, float grip, float topSpeedMps) const;
  // The fastest speed here from which the driver can still slow to every bend ahead, braking at
  // brakeDecelMps2: min over the bends ahead of sqrt(v_bend² + 2·a·s).
  float SafeSpeedAt(float distanceMeters, float grip, float brakeDecelMps2, float topSpeedMps) const;

private:
  struct Sample {
    float radiusMeters;    // of the tightest curvature near the sample (huge on a straight)
    float targetSpeedMps;  // 0 for none
  };
  // Squared, so a scan ahead needs one square root in all.
  float BendSpeedSquared(const Sample& s, float grip, float topSpeedMps) const;
  size_t NearestSample(float distanceMeters) const;
  std::vector<Sample> samples_;
  // The same, laid out for the scan ahead.
  std::vector<float> radii_;
  std::vector<float> capsSquared_;  // float max where there is none
  float lengthMeters_ = 0.0f;
  float stepMeters_ = kStepMeters;
  float gravity_ = 9.81f;
  bool closed_ = true;
};

namespace detail {
// SafeSpeedAt's scan ahead, exposed for its test: the least of `start` and, for each sample k of a run,
// min(gripG * radius[k], cap[k]) + twoA * (s0 + k * step), the square of the speed the bends and caps ahead
// allow; fourAtATime false takes the samples one at a time.
float LeastAhead(const float* radius, const float* cap, size_t run, float start, float gripG, float twoA, float s0,
                 float step, bool fourAtATime = true);
}  // namespace detail

// How far a car has come along the line, laps included: what race positions are ordered by.
struct Progress {
  float totalMeters = 0.0f;    // since the line's start; negative on a grid behind it
  int lap = 0;                 // whole laps since the line's start: -1 on a grid behind it, 0 in the first lap
  float lapMeters = 0.0f;      // within the current lap, [0, length)
  float lateralMeters = 0.0f;  // signed offset from the line, positive to the right
  float gapMeters = 0.0f;      // horizontal distance from the line
};

// Follows one car along a line step by step, searching only near where it was.
class ProgressTracker {
public:
  // Places the tracker where the position projects onto the whole line. A position within half a lap before
  // the start counts as negative progress (the starting grid).
  void Reset(const RacingLine& line, const glm::vec3& positionWorld);
  // Call once per step. A jump too far for a local search (a respawn) is found over the whole line and
  // counted by its shortest way round.
  const Progress& Update(const RacingLine& line, const glm::vec3& positionWorld);
  const Progress& progress() const { return progress_; }
  bool initialised() const { return initialised_; }

private:
  Progress progress_;
  bool initialised_ = false;
};

}  // namespace mud::ai
