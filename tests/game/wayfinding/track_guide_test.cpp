// Back to the track on a curved track: for places off the line all round a half circle, the car comes down
// on the centre line just behind the nearest point, at road height, facing along the track; the fall-backs
// (far off, past the finish, on a ramp, another car in the way or arriving from behind) each hold too.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <vector>

#include "game/race/track_guide.h"
#include "support/case_name.h"

namespace game {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kRadiusM = 80.0f;

// A half circle round the origin from angle 0 to pi, driven counter-clockwise seen from above (x, z).
glm::vec2 OnCircle(float angle, float radius = kRadiusM) { return {radius * std::cos(angle), radius * std::sin(angle)}; }
glm::vec2 TangentAt(float angle) { return {-std::sin(angle), std::cos(angle)}; }
float RoadHeight(float atM) { return 10.0f + 0.02f * atM; }

TrackGuide HalfCircle(std::vector<TrackSpan> noPlacing = {}) {
  std::vector<glm::vec2> control;
  for (int deg = 0; deg <= 180; deg += 10) control.push_back(OnCircle(static_cast<float>(deg) * kPi / 180.0f));
  levels::Route route(control);
  std::vector<float> heights;
  for (size_t i = 0; i < route.Samples().size(); ++i) heights.push_back(RoadHeight(route.DistanceOfSample(i)));
  const float length = route.LengthM();
  std::vector<TrackGate> gates = {{60.0f, {}, 0, 16, false}, {140.0f, {}, 0, 16, false}, {length - 10.0f, {}, 0, 18, true}};
  return TrackGuide(std::move(route), std::move(heights), 14.0f, 5.0f, std::move(gates), std::move(noPlacing));
}

struct OffTrackCase {
  const char* what;
  float angleDeg;   // where the car is round the circle
  float lateralM;   // outward from the circle's line (positive: outside the bend)
  float expectAtM;  // along the track where it should come down
};

class BackOnTrack : public ::testing::TestWithParam<OffTrackCase> {};

TEST_P(BackOnTrack, LandsOnTheCentreLineJustBehindFacingAlongTheTrack) {
  const OffTrackCase c = GetParam();
  const TrackGuide guide = HalfCircle();
  const float angle = c.angleDeg * kPi / 180.0f;
  const glm::vec2 car = OnCircle(angle, kRadiusM + c.lateralM);
  const auto where = guide.Locate(car);
  const TrackPlacement p = guide.BackOnTrack(where.distanceM, where.offRouteM, 60.0f);

  EXPECT_NEAR(p.atM, c.expectAtM, 0.6f) << c.what;
  // On the line itself: at the circle's radius, at the angle of the distance it chose.
  const float placedAngle = p.atM / kRadiusM;
  const glm::vec2 ground(p.groundM.x, p.groundM.z);
  EXPECT_NEAR(glm::length(ground), kRadiusM, 0.3f) << c.what << ": off the centre line";
  EXPECT_LT(glm::length(ground - OnCircle(placedAngle)), 0.6f) << c.what;
  EXPECT_NEAR(p.groundM.y, RoadHeight(p.atM), 0.05f) << c.what << ": not at road height";
  // Facing the way the track runs there (within a degree and a half), whatever way the car faced.
  const glm::vec2 facing = levels::ForwardFromHeading(p.headingDeg);
  EXPECT_GT(glm::dot(facing, TangentAt(placedAngle)), std::cos(1.5f * kPi / 180.0f)) << c.what;
  // Never ahead of where the car was.
  EXPECT_LT(p.atM, kRadiusM * angle + 0.5f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    HalfCircle, BackOnTrack,
    ::testing::Values(
        OffTrackCase{"just over the outer fence", 45.0f, 12.0f, kRadiusM * 45.0f * kPi / 180.0f - 3.0f},
        OffTrackCase{"deep inside the bend", 90.0f, -30.0f, kRadiusM * 90.0f * kPi / 180.0f - 3.0f},
        OffTrackCase{"on the line itself", 120.0f, 0.0f, kRadiusM * 120.0f * kPi / 180.0f - 3.0f},
        OffTrackCase{"far outside the bend", 100.0f, 40.0f, kRadiusM * 100.0f * kPi / 180.0f - 3.0f},
        OffTrackCase{"just inside the inner fence late on", 160.0f, -9.0f, kRadiusM * 160.0f * kPi / 180.0f - 3.0f},
        OffTrackCase{"lost beyond the hills: the last gate", 70.0f, 70.0f, 60.0f}),
    [](const ::testing::TestParamInfo<OffTrackCase>& info) { return mud::test::CaseNameFrom(info.param.what); });

TEST(BackOnTrackLimits, BehindTheGridComesDownOnTheGrid) {
  const TrackGuide guide = HalfCircle();
  const auto where = guide.Locate(OnCircle(2.0f * kPi / 180.0f, kRadiusM + 10.0f));
  EXPECT_NEAR(guide.BackOnTrack(where.distanceM, where.offRouteM, 0.0f).atM, guide.StartAtM(), 0.01f);
}

TEST(BackOnTrackLimits, NeverCrossesTheFinishLine) {
  const TrackGuide guide = HalfCircle();
  const float finish = guide.LengthM() - 10.0f;
  const TrackPlacement p = guide.BackOnTrack(guide.LengthM() - 2.0f, 5.0f, 140.0f);
  EXPECT_LE(p.atM, finish - TrackGuide::kCarClearanceM + 0.01f);
}

TEST(BackOnTrackLimits, StepsBackOffARampAndItsLanding) {
  const TrackGuide guide = HalfCircle({{100.0f, 112.0f}, {110.0f, 135.0f}});  // a ramp and its landing zone
  for (float carAt : {101.0f, 118.0f, 134.0f, 138.0f}) {
    const TrackPlacement p = guide.BackOnTrack(carAt, 4.0f, 60.0f);
    EXPECT_LT(p.atM, 100.0f) << "car at " << carAt << " put down at " << p.atM;
    EXPECT_GT(p.atM, 90.0f) << "car at " << carAt << " put down needlessly far back";
  }
}

TEST(BackOnTrackLimits, MovesBackWhileAnotherCarStandsThere) {
  const TrackGuide guide = HalfCircle();
  const TrackPlacement alone = guide.BackOnTrack(200.0f, 3.0f, 140.0f);
  const std::vector<glm::vec2> blocked = {glm::vec2(alone.groundM.x, alone.groundM.z)};
  const TrackPlacement moved = guide.BackOnTrack(200.0f, 3.0f, 140.0f, blocked);
  EXPECT_NEAR(moved.atM, alone.atM - TrackGuide::kClearanceStepM, 0.01f);
  EXPECT_GE(glm::length(glm::vec2(moved.groundM.x, moved.groundM.z) - blocked[0]), TrackGuide::kCarClearanceM);
}

// Rivals driving along the line at the moment of the press: the places each will pass in the next two
// seconds, as the back-to-track component extrapolates them.
struct ComingCase {
  const char* what;
  std::vector<std::pair<float, float>> rivals;  // where along the track, speed in m/s
  bool clearable;                               // a place clear of all of them lies within the tries
};

class BackOnTrackTraffic : public ::testing::TestWithParam<ComingCase> {};

TEST_P(BackOnTrackTraffic, SetsTheCarDownOutOfTheWayOfRivalsArrivingFromBehind) {
  const ComingCase c = GetParam();
  const TrackGuide guide = HalfCircle();
  const TrackPlacement alone = guide.BackOnTrack(200.0f, 3.0f, 140.0f);
  std::vector<glm::vec2> standing, coming;
  for (auto [at, speed] : c.rivals) {
    standing.push_back(guide.route().PointAt(at));
    for (float t = 0.25f; t <= 2.0f + 1e-4f; t += 0.25f) coming.push_back(guide.route().PointAt(at + speed * t));
  }
  const TrackPlacement p = guide.BackOnTrack(200.0f, 3.0f, 140.0f, standing, coming);
  const glm::vec2 placed(p.groundM.x, p.groundM.z);
  for (const glm::vec2& s : standing) EXPECT_GE(glm::length(placed - s), TrackGuide::kCarClearanceM) << c.what;
  if (c.clearable) {
    for (const glm::vec2& o : coming) EXPECT_GE(glm::length(placed - o), TrackGuide::kCarClearanceM) << c.what;
    EXPECT_LE(p.atM, alone.atM) << c.what << ": never ahead of where it would go alone";
  } else {
    EXPECT_NEAR(p.atM, alone.atM, 0.01f) << c.what << ": nowhere clear within reach, so where it would go alone";
  }
  EXPECT_NEAR(glm::length(placed), kRadiusM, 0.3f) << c.what << ": on the centre line";
}

INSTANTIATE_TEST_SUITE_P(
    HalfCircle, BackOnTrackTraffic,
    ::testing::Values(ComingCase{"a rival close behind at speed", {{185.0f, 28.0f}}, true},
                      ComingCase{"a rival farther back, arriving within the two seconds", {{170.0f, 30.0f}}, true},
                      ComingCase{"a slow rival just behind", {{190.0f, 6.0f}}, true},
                      ComingCase{"a pack of rivals a second behind", {{165.0f, 21.0f}, {182.0f, 24.0f}, {163.0f, 22.0f}}, true},
                      ComingCase{"a rival ahead driving away", {{205.0f, 30.0f}}, true},
                      ComingCase{"a rival too far back to arrive", {{100.0f, 30.0f}}, true},
                      ComingCase{"a queue of rivals filling the stretch behind", {{130.0f, 30.0f}, {150.0f, 30.0f}, {170.0f, 30.0f}}, false}),
    [](const ::testing::TestParamInfo<ComingCase>& info) { return mud::test::CaseNameFrom(info.param.what); });

TEST(BackOnTrackLimits, LocatingNearTheLastPlaceKeepsThePassTheCarIsOn) {
  // A hairpin: the two legs run 20 m apart, so a car on the second leg is nearer the first leg's line
  // than its own from some places; the hint keeps it on its own.
  levels::Route hairpin({{0, 0}, {0, -200}, {10, -215}, {20, -200}, {20, 0}});
  std::vector<float> flat(hairpin.Samples().size(), 0.0f);
  const TrackGuide guide(hairpin, flat, 12.0f, 0.0f, {}, {});
  const glm::vec2 onSecondLeg(8.0f, -100.0f);  // 12 m from its own line, 8 m from the first
  const float secondLegAt = guide.Locate({20.0f, -100.0f}).distanceM;
  EXPECT_NEAR(guide.Locate(onSecondLeg, secondLegAt).distanceM, secondLegAt, 1.0f);
  EXPECT_LT(guide.Locate(onSecondLeg).distanceM, 150.0f) << "without a hint the nearer first leg wins";
}

}  // namespace
}  // namespace game
