// The racing line as geometry: lengths, projections and their sides, curvature and bend speeds against a
// circle's exact values, the braking zones of the speed profile, and progress with laps, grids and jumps.
#include "packages/aivehicle/racing_line.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace mud::ai {
namespace {

constexpr float kPi = glm::pi<float>();

// Counter-clockwise seen from above in X-Z maths terms; points every `step` metres.
RacingLine Circle(float radius, float step = 5.0f, glm::vec3 centre = glm::vec3(0.0f)) {
  std::vector<glm::vec3> p;
  const int n = static_cast<int>(std::ceil(2.0f * kPi * radius / step));
  for (int i = 0; i < n; ++i) {
    const float a = 2.0f * kPi * float(i) / float(n);
    p.push_back(centre + glm::vec3(radius * std::cos(a), 0.0f, radius * std::sin(a)));
  }
  return RacingLine::Through(p, true);
}

TEST(RacingLineGeometry, CircleHasItsLengthCurvatureAndBendSpeed) {
  struct Case {
    float radius;
  };
  for (const Case c : {Case{12.0f}, Case{40.0f}, Case{150.0f}}) {
    SCOPED_TRACE(c.radius);
    const RacingLine line = Circle(c.radius);
    ASSERT_TRUE(line.IsValid());
    EXPECT_NEAR(line.LengthMeters(), 2.0f * kPi * c.radius, 0.01f * c.radius);
    for (float d : {0.0f, line.LengthMeters() * 0.37f, line.LengthMeters() - 1.0f}) {
      EXPECT_NEAR(line.CurvatureAt(d), 1.0f / c.radius, 0.03f / c.radius);
      EXPECT_NEAR(glm::length(glm::vec2(line.PointAt(d).x, line.PointAt(d).z)), c.radius, 0.02f * c.radius);
      // v² κ = μ g
      EXPECT_NEAR(line.BendSpeedMps(d, 1.0f, 200.0f), std::sqrt(9.81f * c.radius), 0.03f * std::sqrt(9.81f * c.radius));
    }
  }
}

TEST(RacingLineGeometry, StraightHasNoCurvatureAndBendSpeedIsTheTopSpeed) {
  const RacingLine line = RacingLine::Through({{0, 0, 0}, {0, 0, -50}, {0, 0, -100}, {0, 0, -200}}, false);
  ASSERT_TRUE(line.IsValid());
  EXPECT_NEAR(line.LengthMeters(), 200.0f, 0.01f);
  EXPECT_NEAR(line.CurvatureAt(100.0f), 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(line.BendSpeedMps(100.0f, 1.0f, 42.0f), 42.0f);
  // Facing -Z is yaw 0, the cars' own convention.
  EXPECT_NEAR(line.YawAt(50.0f), 0.0f, 1e-4f);
  // An open line clamps at its ends.
  EXPECT_FLOAT_EQ(line.Wrap(-5.0f), 0.0f);
  EXPECT_FLOAT_EQ(line.Wrap(250.0f), 200.0f);
  EXPECT_NEAR(line.PointAt(260.0f).z, -200.0f, 1e-3f);
}

TEST(RacingLineGeometry, ProjectionGivesDistanceAndTheSideOfTheLine) {
  // Travel along -Z: +X is to the right.
  const RacingLine line = RacingLine::Through({{0, 0, 0}, {0, 0, -100}, {0, 0, -200}}, false);
  const LineProjection right = line.Project({3.0f, 5.0f, -40.0f});
  EXPECT_NEAR(right.distanceMeters, 40.0f, 1e-3f);
  EXPECT_NEAR(right.lateralMeters, 3.0f, 1e-3f);
  EXPECT_NEAR(right.gapMeters, 3.0f, 1e-3f);  // height does not count
  const LineProjection left = line.Project({-2.0f, 0.0f, -120.0f});
  EXPECT_NEAR(left.lateralMeters, -2.0f, 1e-3f);
  EXPECT_NEAR(left.distanceMeters, 120.0f, 1e-3f);
  EXPECT_NEAR(line.RightAt(10.0f).x, 1.0f, 1e-4f);
}

TEST(RacingLineGeometry, NearProjectionStaysOnItsBranchWhereTheTrackCrossesItself) {
  // A figure of eight: the two loops cross at the origin.
  std::vector<glm::vec3> p;
  for (int i = 0; i < 64; ++i) {
    const float a = 2.0f * kPi * float(i) / 64.0f;
    p.emplace_back(60.0f * std::sin(a), 0.0f, 30.0f * std::sin(2.0f * a));
  }
  const RacingLine line = RacingLine::Through(p, true);
  const float L = line.LengthMeters();
  // Two places on the line pass (almost) through the crossing; a car there belongs to whichever it was on.
  float first = -1.0f, second = -1.0f;
  for (float d = 0.0f; d < L; d += 0.25f) {
    const glm::vec3 q = line.PointAt(d);
    if (std::hypot(q.x, q.z) < 0.5f) {
      if (first < 0.0f) first = d;
      else if (line.Delta(first, d) > 20.0f && second < 0.0f) second = d;
    }
  }
  ASSERT_GE(first, 0.0f);
  ASSERT_GE(second, 0.0f);
  const glm::vec3 crossing(0.3f, 0.0f, 0.3f);
  EXPECT_NEAR(line.ProjectNear(crossing, first - 3.0f, 10.0f, 20.0f).distanceMeters, first, 2.0f);
  EXPECT_NEAR(line.ProjectNear(crossing, second - 3.0f, 10.0f, 20.0f).distanceMeters, second, 2.0f);
}

// A driver skips the search for a car whose answer could only fall where it would drop it: every answer must lie
// within the bounds, which stay about as narrow as the stretch searched, at the ends of an open line too.
TEST(RacingLineGeometry, NearProjectionAnswersWithinItsReach) {
  std::vector<glm::vec3> p;
  for (int i = 0; i <= 40; ++i) p.emplace_back(8.0f * float(i), 0.5f * float(i), 25.0f * std::sin(0.3f * float(i)));
  const RacingLine line = RacingLine::Through(p, false);
  ASSERT_TRUE(line.IsValid());
  const float L = line.LengthMeters();
  struct Window {
    float back, ahead;
  };
  for (const Window w : {Window{8.0f, 8.0f}, Window{3.0f, 6.0f}, Window{0.0f, 0.0f}, Window{15.0f, 30.0f}}) {
    for (float hint : {-40.0f, -5.0f, 0.0f, 0.7f, 101.3f, 0.5f * L, L - 9.0f, L, L + 12.0f}) {
      const auto [lo, hi] = line.NearReach(hint, w.back, w.ahead);
      SCOPED_TRACE(testing::Message() << "window " << w.back << "/" << w.ahead << " hint " << hint);
      EXPECT_LE(lo, hi);
      EXPECT_LE(hi - lo, w.back + w.ahead + 3.0f * RacingLine::kSampleSpacingMeters);
      // Cars on the line, beside it and far off it, on both sides of the searched stretch.
      for (float along = -60.0f; along <= 60.0f; along += 2.5f) {
        const float d = std::clamp(hint + along, 0.0f, L);
        for (float side : {0.0f, 6.0f, -40.0f}) {
          const glm::vec3 at = line.PointAt(d) + side * line.RightAt(d);
          const float answer = line.ProjectNear(at, hint, w.back, w.ahead).distanceMeters;
          EXPECT_GE(answer, lo);
          EXPECT_LE(answer, hi);
        }
      }
    }
  }

  const RacingLine loop = Circle(30.0f);
  const auto [lo, hi] = loop.NearReach(loop.LengthMeters() - 4.0f, 10.0f, 20.0f);
  EXPECT_EQ(lo, 0.0f) << "a loop's answer may wrap past its end";
  EXPECT_EQ(hi, loop.LengthMeters());
}

TEST(RacingLineGeometry, NearProjectionWrapsRoundTheStartOfALoop) {
  const RacingLine line = Circle(30.0f);
  const float L = line.LengthMeters();
  const glm::vec3 justPastStart = line.PointAt(3.0f);
  EXPECT_NEAR(line.ProjectNear(justPastStart, L - 4.0f, 10.0f, 20.0f).distanceMeters, 3.0f, 0.1f);
  EXPECT_NEAR(line.Delta(L - 4.0f, 3.0f), 7.0f, 1e-3f);
  EXPECT_NEAR(line.Delta(3.0f, L - 4.0f), -7.0f, 1e-3f);
}

TEST(RacingLineGeometry, WrapAndDeltaOnALoopAreTheLibrarysRemainders) {
  // Within a lap (and half a lap for a difference) the answer is worked out without the library; it must be
  // the library's to the bit everywhere, at the lap's ends, half a lap out and beyond, or races would change.
  const RacingLine line = Circle(40.0f);
  const float L = line.LengthMeters();
  const auto wrapped = [L](float d) {
    d = std::fmod(d, L);
    if (d < 0.0f) d += L;
    return d >= L ? 0.0f : d;
  };
  std::vector<float> distances = {0.0f, -0.0f, L, -L, 0.5f * L, -0.5f * L, 2.0f * L + 3.0f, -3.0f * L - 7.5f};
  for (float d = -2.5f * L; d <= 2.5f * L; d += L / 97.0f) distances.push_back(d);
  for (float d : std::vector<float>(distances))
    for (float near : {std::nextafter(d, -1e9f), std::nextafter(d, 1e9f)}) distances.push_back(near);
  for (float d : {0.5f * L, -0.5f * L, L})
    for (float near : {std::nextafter(d, -1e9f), std::nextafter(d, 1e9f)}) distances.push_back(near);
  for (float d : distances) {
    EXPECT_EQ(line.Wrap(d), wrapped(d)) << d;
    EXPECT_EQ(line.Delta(0.0f, d), std::remainder(d, L)) << d;
    EXPECT_EQ(line.Delta(L * 0.25f, d), std::remainder(d - L * 0.25f, L)) << d;
  }
}

TEST(RacingLineGeometry, FewerThanEnoughDistinctPointsMakeNoLine) {
  EXPECT_FALSE(RacingLine::Through({}, true).IsValid());
  EXPECT_FALSE(RacingLine::Through({{1, 0, 1}, {1, 0, 1}, {1, 0, 1}}, true).IsValid());
  EXPECT_FALSE(RacingLine::Through({{0, 0, 0}, {10, 0, 0}}, true).IsValid());  // a loop needs three
  EXPECT_TRUE(RacingLine::Through({{0, 0, 0}, {10, 0, 0}}, false).IsValid());
  const float nan = std::nanf("");
  EXPECT_TRUE(RacingLine::Through({{0, 0, 0}, {nan, 0, 0}, {10, 0, 0}, {10, 0, 10}}, true).IsValid());
  const RacingLine none;
  EXPECT_EQ(none.PointAt(5.0f), glm::vec3(0.0f));
  EXPECT_FLOAT_EQ(none.Project({1, 2, 3}).distanceMeters, 0.0f);
}

TEST(RacingLineGeometry, WaypointWidthAndSpeedCapAreKept) {
  std::vector<Waypoint> w = {{{0, 0, 0}, 10.0f, 0.0f}, {{0, 0, -100}, 20.0f, 12.0f}, {{0, 0, -200}, 0.0f, 0.0f}};
  const RacingLine line(w, false, 6.0f);
  EXPECT_NEAR(line.WidthAt(0.0f), 10.0f, 1e-3f);
  EXPECT_NEAR(line.WidthAt(50.0f), 15.0f, 0.1f);
  EXPECT_NEAR(line.WidthAt(200.0f), 6.0f, 1e-3f);  // 0 took the default
  EXPECT_FLOAT_EQ(line.TargetSpeedAt(100.0f), 12.0f);
  EXPECT_FLOAT_EQ(line.TargetSpeedAt(20.0f), 0.0f);
  EXPECT_FLOAT_EQ(line.BendSpeedMps(100.0f, 1.0f, 40.0f), 12.0f);
}

// ---------------------------------------------------------------------------------------------- speed profile

TEST(SpeedProfileTest, BrakesBeforeABendAtTheGivenDecelerationAndNeverAboveTheBendSpeed) {
  // 300 m straight into a 15 m radius hairpin and back.
  std::vector<glm::vec3> p;
  for (float x = -150.0f; x < 150.0f; x += 10.0f) p.emplace_back(x, 0.0f, 0.0f);
  for (int i = 0; i < 16; ++i) {
    const float a = -kPi / 2 + kPi * float(i) / 16.0f;
    p.emplace_back(150.0f + 15.0f * std::cos(a), 0.0f, 15.0f + 15.0f * std::sin(a));
  }
  for (float x = 150.0f; x > -150.0f; x -= 10.0f) p.emplace_back(x, 0.0f, 30.0f);
  for (int i = 0; i < 16; ++i) {
    const float a = kPi / 2 + kPi * float(i) / 16.0f;
    p.emplace_back(-150.0f + 15.0f * std::cos(a), 0.0f, 15.0f + 15.0f * std::sin(a));
  }
  const RacingLine line = RacingLine::Through(p, true);
  const SpeedProfile profile(line);
  const float top = 45.0f, bend = std::sqrt(9.81f * 15.0f);
  const float apex = line.Project({165.0f, 0.0f, 15.0f}).distanceMeters;
  const float entry = line.Project({150.0f, 0.0f, 0.0f}).distanceMeters;
  struct Case {
    float grip, decel;
  };
  for (const Case c : {Case{1.0f, 6.0f}, Case{0.6f, 4.5f}}) {
    SCOPED_TRACE(c.decel);
    const float bendSpeed = bend * std::sqrt(c.grip);
    auto safe = [&](float d) { return profile.SafeSpeedAt(d, c.grip, c.decel, top); };
    EXPECT_NEAR(safe(apex), bendSpeed, 0.12f * bendSpeed);
    EXPECT_NEAR(profile.BendSpeedAt(apex, c.grip, top), bendSpeed, 0.12f * bendSpeed);
    // Every metre of the way can be braked down with the given deceleration, and no point beats its bend.
    for (float d = 0.0f; d < line.LengthMeters(); d += 1.0f) {
      const float v = safe(d), next = safe(d + 1.0f);
      ASSERT_LE(v * v, next * next + 2.0f * c.decel * 1.0f + 1.0f) << d;
      ASSERT_LE(v, profile.BendSpeedAt(d, c.grip, top) + 0.01f) << d;
    }
    // The braking zone starts about (top² - bend²) / 2a before the hairpin, and the straight before it is flat out.
    const float zone = (top * top - bendSpeed * bendSpeed) / (2.0f * c.decel);
    EXPECT_LT(safe(entry - 0.5f * zone), top - 5.0f);
    EXPECT_NEAR(safe(entry - zone - 12.0f), top, 0.5f);
  }
  // The designer's cap counts like a bend.
  std::vector<Waypoint> w = {{{0, 0, 0}}, {{0, 0, -100}, 0.0f, 10.0f}, {{0, 0, -200}}, {{0, 0, -400}}};
  const RacingLine capped(w, false);
  const SpeedProfile cappedProfile(capped);
  EXPECT_NEAR(cappedProfile.SafeSpeedAt(100.0f, 1.0f, 5.0f, 40.0f), 10.0f, 0.01f);
  EXPECT_NEAR(cappedProfile.SafeSpeedAt(80.0f, 1.0f, 5.0f, 40.0f), std::sqrt(100.0f + 2.0f * 5.0f * 20.0f), 1.5f);
  EXPECT_FLOAT_EQ(cappedProfile.SafeSpeedAt(120.0f, 1.0f, 5.0f, 40.0f), 40.0f) << "free again past the point";
}

// ---------------------------------------------------------------------------------------------- progress

// The scan ahead four samples at a time finds the very least the one-at-a-time scan finds, over runs shorter and
// longer than a block of four, with straights, designer caps, no grip, a NaN among the bends and the braking
// distance deciding; only the sign of a zero may differ, which the safe speed's floor of 1 drops.
TEST(SpeedProfileTest, ScanAheadFourAtATimeFindsTheSameLeast) {
  std::vector<float> radius, cap;
  for (int i = 0; i < 211; ++i) {
    radius.push_back(i % 17 == 0 ? 1e6f : 8.0f + 37.0f * std::fabs(std::sin(0.37f * float(i))));
    cap.push_back(i % 23 == 5 ? 144.0f + float(i) : std::numeric_limits<float>::max());
  }
  radius[101] = std::nanf("");
  struct Case {
    const char* name;
    size_t first, run;
    float start, gripG, twoA, s0;
  };
  const Case cases[] = {
      {"short run", 3, 5, 2500.0f, 7.8f, 16.0f, 0.4f},
      {"one block and a bit", 40, 9, 2500.0f, 7.8f, 16.0f, 1.1f},
      {"long run", 0, 211, 2500.0f, 7.8f, 16.0f, 0.0f},
      {"across the NaN", 90, 30, 2500.0f, 7.8f, 16.0f, 0.7f},
      {"no grip", 10, 64, 900.0f, 0.0f, 16.0f, 0.0f},
      {"grip below zero read as none", 10, 64, 900.0f, -0.0f, 16.0f, 0.0f},
      {"braking decides", 20, 80, 1e9f, 9.81f, 1.0f, 2.0f},
      {"the start already least", 60, 120, 1.0f, 9.81f, 16.0f, 0.3f},
  };
  for (const Case& c : cases) {
    const float one = detail::LeastAhead(radius.data() + c.first, cap.data() + c.first, c.run, c.start, c.gripG,
                                         c.twoA, c.s0, SpeedProfile::kStepMeters, false);
    const float four = detail::LeastAhead(radius.data() + c.first, cap.data() + c.first, c.run, c.start, c.gripG,
                                          c.twoA, c.s0, SpeedProfile::kStepMeters, true);
    EXPECT_TRUE(std::memcmp(&one, &four, sizeof one) == 0 || (one == 0.0f && four == 0.0f))
        << c.name << ": " << one << " one at a time, " << four << " four at a time";
    EXPECT_FALSE(std::isnan(four)) << c.name;
  }
}

TEST(ProgressTrackerTest, CountsLapsFromANegativeGridAndFollowsJumps) {
  const RacingLine line = Circle(50.0f, 4.0f);
  const float L = line.LengthMeters();
  ProgressTracker tracker;
  tracker.Reset(line, line.PointAt(L - 6.0f) + glm::vec3(0, 1, 0));
  EXPECT_NEAR(tracker.progress().totalMeters, -6.0f, 0.1f);
  EXPECT_EQ(tracker.progress().lap, -1);
  // Two and a half laps at half a metre a step.
  for (float d = L - 6.0f; d < L - 6.0f + 2.5f * L; d += 0.5f) tracker.Update(line, line.PointAt(d));
  EXPECT_NEAR(tracker.progress().totalMeters, 2.5f * L - 6.0f, 0.5f);
  EXPECT_EQ(tracker.progress().lap, 2);
  // Going backwards takes progress back.
  const float before = tracker.progress().totalMeters;
  for (int i = 0; i < 20; ++i) tracker.Update(line, line.PointAt(tracker.progress().lapMeters - 0.5f));
  EXPECT_NEAR(tracker.progress().totalMeters, before - 10.0f, 0.3f);
  // A respawn 60 m further round is found over the whole line and counted by the short way.
  const float at = tracker.progress().lapMeters;
  tracker.Update(line, line.PointAt(at + 60.0f));
  EXPECT_NEAR(tracker.progress().totalMeters, before - 10.0f + 60.0f, 0.5f);
  // Off to the side by 3 m: the lateral reading says so, progress does not move.
  const float now = tracker.progress().totalMeters;
  const float d = tracker.progress().lapMeters;
  tracker.Update(line, line.PointAt(d) + line.RightAt(d) * 3.0f);
  EXPECT_NEAR(tracker.progress().lateralMeters, 3.0f, 0.05f);
  EXPECT_NEAR(tracker.progress().totalMeters, now, 0.3f);
}

}  // namespace
}  // namespace mud::ai
