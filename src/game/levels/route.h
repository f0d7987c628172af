// The route of a level: a smooth curve through its control points on the ground plane (world x, z), sampled
// evenly by distance. Track objects are placed by distance along it, the track is carved along it and the
// racing lines follow it. Plain geometry: must not depend on the engine, the renderer or physics.
#pragma once
#include <glm/vec2.hpp>

#include <vector>

namespace game::levels {

// Headings in degrees: 0 faces -Z, counter-clockwise seen from above (90 faces -X).
glm::vec2 ForwardFromHeading(float headingDeg);
float HeadingFromForward(glm::vec2 forward);
// Smallest signed difference b - a in degrees, in (-180, 180].
float HeadingDifference(float aDeg, float bDeg);
// The right-hand side of a forward direction on the ground (forward -Z gives +X).
inline glm::vec2 RightOf(glm::vec2 forward) { return {-forward.y, forward.x}; }

class Route {
public:
  static constexpr float kStepM = 2.0f;  // spacing of the samples

  Route() = default;
  // A centripetal Catmull-Rom curve through every control point (ends included).
  explicit Route(const std::vector<glm::vec2>& controlPointsM);

  bool Empty() const { return samples_.size() < 2; }
  float LengthM() const { return length_; }
  const std::vector<glm::vec2>& Samples() const { return samples_; }
  // Distance along the route of sample i (i * kStepM except the last, which is the exact length).
  float DistanceOfSample(size_t i) const;

  glm::vec2 PointAt(float distanceM) const;      // clamped to the ends
  glm::vec2 ForwardAt(float distanceM) const;    // unit tangent
  float HeadingAt(float distanceM) const { return HeadingFromForward(ForwardAt(distanceM)); }
  // A negative distance counts back from the end (-15 is 15 m before the end).
  float Resolve(float distanceM) const { return distanceM < 0 ? length_ + distanceM : distanceM; }

  struct Projection {
    float distanceM = 0.0f;  // along the route
    float lateralM = 0.0f;   // signed, positive to the right
    float offRouteM = 0.0f;  // unsigned distance to the curve
  };
  // The nearest point of the route to p. With a hint, only the stretch within searchM of it is searched
  // (so a place is matched to the right pass of a route that comes back near itself).
  Projection Project(glm::vec2 pointM) const;
  Projection Project(glm::vec2 pointM, float hintDistanceM, float searchM) const;

  // Total turning along the route, degrees (a measure of how twisty it is).
  float TotalTurningDeg() const;
  // The sharpest bend as the smallest turning radius over any 10 m, metres.
  float MinTurnRadiusM() const;

private:
  // Runs of kBlockSegments segments, each inside a circle: a projection passes by a run whose circle lies
  // farther away than the nearest segment found so far, and still gives the nearest segment of the range
  // (the first of them where two are as near).
  static constexpr size_t kBlockSegments = 8;
  struct SegmentBlock {
    glm::vec2 centreM{0.0f};
    float radiusM = 0.0f;
  };
  Projection ProjectRange(glm::vec2 pointM, size_t first, size_t last) const;
  // The distance from p to segment i (from sample i to i + 1) and where along it the nearest point lies.
  float SegmentDistance(glm::vec2 pointM, size_t i, float& t) const;
  void MakeBlocks();

  std::vector<glm::vec2> samples_;
  std::vector<SegmentBlock> blocks_;
  float length_ = 0.0f;
};

}  // namespace game::levels
