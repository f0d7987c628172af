// The route curve every level is laid along: headings in the cars' convention, even sampling, projection
// sides, distances counted back from the end, and the seeded noise the ground is made of.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "game/levels/level_layout.h"
#include "game/levels/route.h"

namespace game::levels {
namespace {

TEST(Heading, ZeroFacesMinusZAndNinetyFacesMinusX) {
  EXPECT_NEAR(ForwardFromHeading(0).x, 0.0f, 1e-6f);
  EXPECT_NEAR(ForwardFromHeading(0).y, -1.0f, 1e-6f);
  EXPECT_NEAR(ForwardFromHeading(90).x, -1.0f, 1e-6f);
  EXPECT_NEAR(HeadingFromForward({1, 0}), -90.0f, 1e-4f);
  EXPECT_NEAR(RightOf({0, -1}).x, 1.0f, 1e-6f) << "facing -Z, the right hand is +X";
  EXPECT_NEAR(HeadingDifference(170, -170), 20.0f, 1e-4f);
  EXPECT_NEAR(HeadingDifference(-170, 170), -20.0f, 1e-4f);
}

TEST(RouteCurve, StraightRouteIsExactAndEvenlySampled) {
  const Route r({{0, 0}, {0, -50}, {0, -100}});
  EXPECT_NEAR(r.LengthM(), 100.0f, 0.05f);
  for (size_t i = 1; i + 1 < r.Samples().size(); ++i)
    EXPECT_NEAR(glm::length(r.Samples()[i] - r.Samples()[i - 1]), Route::kStepM, 1e-3f);
  EXPECT_NEAR(r.HeadingAt(50), 0.0f, 0.01f);
  EXPECT_NEAR(r.PointAt(r.Resolve(-15)).y, -85.0f, 0.05f) << "negative distances count back from the end";
}

TEST(RouteCurve, ProjectionGivesDistanceAndSide) {
  const Route r({{0, 0}, {0, -50}, {0, -100}});
  const Route::Projection right = r.Project({4, -30});
  EXPECT_NEAR(right.distanceM, 30.0f, 0.05f);
  EXPECT_NEAR(right.lateralM, 4.0f, 0.01f);
  EXPECT_NEAR(r.Project({-3, -70}).lateralM, -3.0f, 0.01f);
}

TEST(RouteCurve, HintKeepsAPlaceOnItsOwnPassOfAHairpin) {
  // Out along x = 0, round a wide bend and back along x = 30: the two legs are 30 m apart.
  const Route r({{0, 0}, {0, -200}, {15, -230}, {30, -200}, {30, 0}});
  const glm::vec2 between{14.0f, -100.0f};
  const Route::Projection onOut = r.Project(between, 100.0f, 40.0f);
  EXPECT_LT(onOut.distanceM, 150.0f);
  const Route::Projection onBack = r.Project(between, r.LengthM() - 100.0f, 40.0f);
  EXPECT_GT(onBack.distanceM, r.LengthM() - 150.0f);
}

// The projection by its definition: every segment of the range in order, the first of the nearest kept.
Route::Projection ProjectByEverySegment(const Route& r, glm::vec2 p, size_t first, size_t last) {
  Route::Projection best;
  float bestDist = std::numeric_limits<float>::max();
  const std::vector<glm::vec2>& s = r.Samples();
  for (size_t i = first; i < last && i + 1 < s.size(); ++i) {
    const glm::vec2 a = s[i], ab = s[i + 1] - s[i];
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    const glm::vec2 q = a + ab * t;
    const float dist = glm::length(p - q);
    if (dist < bestDist) {
      bestDist = dist;
      best.distanceM = r.DistanceOfSample(i) + (r.DistanceOfSample(i + 1) - r.DistanceOfSample(i)) * t;
      best.offRouteM = dist;
      const glm::vec2 fwd = len2 > 0 ? ab / std::sqrt(len2) : glm::vec2(0, -1);
      best.lateralM = glm::dot(p - q, RightOf(fwd));
      if (t <= 0.0f || t >= 1.0f) best.lateralM = (best.lateralM >= 0 ? 1.0f : -1.0f) * dist;
    }
  }
  return best;
}

TEST(RouteCurve, ProjectionFindsTheSameSegmentAsLookingAtEveryOne) {
  // The projection passes by runs of segments too far away to matter: it must still land, to the bit, where
  // looking at every segment does, on routes that come back near themselves, cross, zigzag or are tiny, for
  // points on the line, beside it, at its ends, far out and between two passes, with and without a hint.
  struct Case {
    const char* name;
    std::vector<glm::vec2> controlM;
  };
  const std::vector<Case> cases = {
      {"straight", {{0, 0}, {0, -50}, {0, -100}}},
      {"hairpin", {{0, 0}, {0, -200}, {15, -230}, {30, -200}, {30, 0}}},
      {"figure of eight", {{0, 0}, {100, -100}, {100, 0}, {0, -100}, {0, 0.5f}}},
      {"zigzag", {{0, 0}, {20, -10}, {0, -20}, {20, -30}, {0, -40}, {20, -50}, {0, -60}}},
      {"far from the origin", {{3000, -3000}, {3200, -3100}, {3100, -3400}, {2900, -3300}}},
      {"one short segment", {{5, 5}, {5.5f, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Route r(c.controlM);
    ASSERT_FALSE(r.Empty());
    const std::vector<glm::vec2>& s = r.Samples();
    std::vector<glm::vec2> points;
    for (size_t i = 0; i < s.size(); i += 3) {
      const glm::vec2 along = s[std::min(i + 1, s.size() - 1)] - s[i];
      const glm::vec2 side = glm::length(along) > 0 ? RightOf(glm::normalize(along)) : glm::vec2(1, 0);
      for (float off : {0.0f, 0.7f, -3.0f, 9.0f, -25.0f, 140.0f}) points.push_back(s[i] + side * off);
      points.push_back((s[i] + s[s.size() - 1 - i]) * 0.5f);  // between two far apart parts of the route
    }
    points.push_back(s.front() - (s[1] - s[0]) * 10.0f);  // before the start
    points.push_back(s.back() * 2.0f);
    for (glm::vec2 p : points) {
      const auto expectSame = [&](const Route::Projection& got, const Route::Projection& want) {
        EXPECT_EQ(got.distanceM, want.distanceM) << p.x << ", " << p.y;
        EXPECT_EQ(got.offRouteM, want.offRouteM) << p.x << ", " << p.y;
        EXPECT_EQ(got.lateralM, want.lateralM) << p.x << ", " << p.y;
      };
      expectSame(r.Project(p), ProjectByEverySegment(r, p, 0, s.size() - 1));
      for (float hint : {0.0f, r.LengthM() * 0.3f, r.LengthM() * 0.75f, r.LengthM()}) {
        for (float search : {5.0f, 80.0f}) {
          const float lo = std::max(0.0f, hint - search), hi = std::min(r.LengthM(), hint + search);
          const size_t last = s.size() - 1;
          const size_t first = std::min(static_cast<size_t>(std::max(0.0f, lo / Route::kStepM)), last);
          const size_t end = std::min(last, std::min(static_cast<size_t>(std::max(0.0f, hi / Route::kStepM)), last) + 1);
          expectSame(r.Project(p, hint, search), ProjectByEverySegment(r, p, first, std::max(end, first + 1)));
        }
      }
    }
  }
}

TEST(RouteCurve, TurningAndBendRadiusMeasureACircle) {
  std::vector<glm::vec2> circle;
  for (int i = 0; i <= 8; ++i) circle.push_back(glm::vec2(std::cos(i * 0.19635f), std::sin(i * 0.19635f)) * 50.0f);
  const Route quarter(circle);  // a quarter circle of radius 50, through nine points
  EXPECT_NEAR(quarter.TotalTurningDeg(), 90.0f, 7.0f);  // the open ends straighten a little
  EXPECT_NEAR(quarter.MinTurnRadiusM(), 50.0f, 8.0f);
}

TEST(Noise, SameInputsSameValueAndBounded) {
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 2000; ++i) {
    const float x = i * 0.37f, z = i * 0.11f;
    const float v = GradientNoise(x, z, 42);
    EXPECT_EQ(v, GradientNoise(x, z, 42));
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_GE(lo, -1.05f);
  EXPECT_LE(hi, 1.05f);
  EXPECT_GT(hi - lo, 0.8f) << "the noise varies";
  EXPECT_NE(GradientNoise(3.3f, 4.4f, 1), GradientNoise(3.3f, 4.4f, 2)) << "the seed changes the field";
}

}  // namespace
}  // namespace game::levels
