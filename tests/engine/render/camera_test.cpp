/*
 * Checks how a camera turns world points into pixels, depths and visibility flags, and how
 * LookRotation aims it. The table-driven cases use one fixed camera at the origin and points whose
 * pixels can be worked out by hand. The later tests move and turn that camera, or place points
 * where a projection has no useful answer. Throughout, pixel (0, 0) is the upper left corner and
 * depth is measured along the viewing direction.
 */
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>

namespace mud {
namespace {

// Leaves the rotation at its default, which the cases below rely on to look down -Z with Y up.
Camera Forward60() {
  Camera c;
  c.positionWorld = {0, 0, 0};
  c.fovDegrees = 60.0f;
  c.nearM = 0.1f;
  return c;
}

struct ProjectionCase {
  const char* name;
  glm::vec3 point;
  glm::vec2 expectedPixel;
  bool onScreen;
};

class WorldToScreenTest : public ::testing::TestWithParam<ProjectionCase> {};

// 1280x720, vertical fov 60: at depth 10 the half-height is 10*tan(30deg) and the half-width
// that times the aspect.
TEST_P(WorldToScreenTest, ProjectsToThePixelExpected) {
  const ProjectionCase& c = GetParam();
  const ScreenPoint p = WorldToScreen(Forward60(), {1280, 720}, c.point);
  // Stops here on failure, since a pixel means nothing for a point that is not in front.
  ASSERT_TRUE(p.inFront);
  EXPECT_NEAR(p.pixel.x, c.expectedPixel.x, 0.05f);
  EXPECT_NEAR(p.pixel.y, c.expectedPixel.y, 0.05f);
  // With the camera at the origin looking down -Z, depth is simply the negated z: a point at z =
  // -10 is 10 deep.
  EXPECT_NEAR(p.depthM, -c.point.z, 1e-4f);
  // The border itself counts as on screen: top_edge lands on y = 0 and right_edge on x = 1280, and
  // both expect true.
  EXPECT_EQ(p.onScreen, c.onScreen);
}

// About 5.77, which makes kHalfW about 10.26 at 16:9.
const float kHalfH = 10.0f * std::tan(glm::radians(30.0f));
const float kHalfW = kHalfH * 1280.0f / 720.0f;

// Pixels move in proportion to the offset from the centre. Half of kHalfW to the left gives 640 -
// 320 = 320, and twice kHalfW gives 640 - 1280 = -640, which is in front of the camera but off
// screen.
INSTANTIATE_TEST_SUITE_P(
    Points, WorldToScreenTest,
    ::testing::Values(ProjectionCase{"centre", {0, 0, -10}, {640, 360}, true},
                      ProjectionCase{"top_edge", {0, kHalfH, -10}, {640, 0}, true},
                      ProjectionCase{"bottom_edge", {0, -kHalfH, -10}, {640, 720}, true},
                      ProjectionCase{"right_edge", {kHalfW, 0, -10}, {1280, 360}, true},
                      ProjectionCase{"upper_left_quarter", {-kHalfW / 2, kHalfH / 2, -10}, {320, 180}, true},
                      ProjectionCase{"off_left", {-2 * kHalfW, 0, -10}, {-640, 360}, false}),
    [](const ::testing::TestParamInfo<ProjectionCase>& info) { return std::string(info.param.name); });

TEST(WorldToScreen, PointsBehindOrAtTheLensAreNotInFront) {
  const Camera c = Forward60();
  // One point behind the camera, one in the plane of the lens, where a perspective divide would be
  // by zero, and one at 0.05, closer than the near distance of 0.1.
  for (glm::vec3 p : {glm::vec3(0, 0, 5), glm::vec3(3, 1, 0), glm::vec3(0, 0, -0.05f)}) {
    const ScreenPoint s = WorldToScreen(c, {1280, 720}, p);
    EXPECT_FALSE(s.inFront);
    EXPECT_FALSE(s.onScreen);
  }
  EXPECT_FALSE(WorldToScreen(c, {0, 0}, {0, 0, -10}).onScreen);  // no viewport yet
}

TEST(WorldToScreen, FollowsCameraPositionAndRotation) {
  Camera c = Forward60();
  c.positionWorld = {5, 2, 5};
  c.rotation = LookRotation(c.positionWorld, {15, 2, 5});  // looking down +X
  EXPECT_NEAR(glm::dot(c.Forward(), glm::vec3(1, 0, 0)), 1.0f, 1e-5f);
  EXPECT_NEAR(glm::dot(c.Up(), glm::vec3(0, 1, 0)), 1.0f, 1e-5f);
  // The point looked at lies on the view axis, so it must land in the middle of the viewport, 10
  // units away.
  const ScreenPoint centre = WorldToScreen(c, {800, 600}, {15, 2, 5});
  EXPECT_NEAR(centre.pixel.x, 400, 0.05f);
  EXPECT_NEAR(centre.pixel.y, 300, 0.05f);
  EXPECT_NEAR(centre.depthM, 10.0f, 1e-4f);
  // Looking down +X with Y up, +Z is on the right and higher Y nearer the top of the screen.
  EXPECT_GT(WorldToScreen(c, {800, 600}, {15, 2, 7}).pixel.x, 400.0f);
  EXPECT_LT(WorldToScreen(c, {800, 600}, {15, 4, 5}).pixel.y, 300.0f);
}

// The view direction is parallel to world up here, so a cross product of the two has zero length
// and normalising it would give NaN. The rotation must still look down and keep a unit-length
// right vector.
TEST(LookRotation, StraightDownStaysWellDefined) {
  const glm::quat q = LookRotation({0, 10, 0}, {0, 0, 0});
  Camera c;
  c.rotation = q;
  EXPECT_NEAR(glm::dot(c.Forward(), glm::vec3(0, -1, 0)), 1.0f, 1e-5f);
  EXPECT_FALSE(std::isnan(c.Up().x));
  EXPECT_NEAR(glm::length(c.Right()), 1.0f, 1e-5f);
}

}  // namespace
}  // namespace mud
