// The route curve every level is laid along: headings in the cars' convention, even sampling, projection
// sides, distances counted back from the end, and the seeded noise the ground is made of.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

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
