// The direct ground sampling that wheel rays and the level generator rely on: exact on planes, clamped at the
// edges.
#include "engine/terrain/height_grid.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace mud {
namespace {

struct PlaneCase {
  const char* name;
  float slopeX;  // dh/dx
  float slopeZ;  // dh/dz
};

HeightGrid Plane(const PlaneCase& c, int size = 9, float spacing = 2.0f) {
  HeightGrid g;
  g.columns = g.rows = size;
  g.cellSizeM = spacing;
  g.originM = {-8.0f, 5.0f};
  g.baseHeightM = 3.0f;
  for (int z = 0; z < size; ++z)
    for (int x = 0; x < size; ++x) g.heightsM.push_back(c.slopeX * x * spacing + c.slopeZ * z * spacing);
  return g;
}

class HeightGridPlaneTest : public testing::TestWithParam<PlaneCase> {};

// A bilinear patch reproduces a plane exactly, so height, normal and ray hits must match the analytic plane.
TEST_P(HeightGridPlaneTest, SamplesAndRaysMatchThePlane) {
  const PlaneCase c = GetParam();
  const HeightGrid g = Plane(c);
  ASSERT_TRUE(g.IsValid());
  auto planeY = [&](float x, float z) { return 3.0f + c.slopeX * (x + 8.0f) + c.slopeZ * (z - 5.0f); };
  const glm::vec3 expectedNormal = glm::normalize(glm::vec3(-c.slopeX, 1.0f, -c.slopeZ));

  for (float x : {-8.0f, -5.3f, 0.1f, 7.99f, 8.0f}) {
    for (float z : {5.0f, 6.7f, 12.2f, 21.0f}) {
      EXPECT_NEAR(g.HeightAt(x, z), planeY(x, z), 1e-4f) << x << "," << z;
      EXPECT_GT(glm::dot(g.NormalAt(x, z), expectedNormal), 0.99999f) << x << "," << z;
    }
  }
  // Off the grid the border's height holds, sample by sample and between samples.
  EXPECT_NEAR(g.HeightAt(100.0f, 9.0f), planeY(8.0f, 9.0f), 1e-4f);
  EXPECT_NEAR(g.HeightAt(-30.0f, -30.0f), planeY(-8.0f, 5.0f), 1e-4f);
  EXPECT_FLOAT_EQ(g.At(-1, 40), g.At(0, 8));

  // Vertical and slanted rays: the hit lies on the plane at the reported distance.
  const glm::vec3 starts[] = {{0.5f, 20.0f, 9.0f}, {-6.0f, 15.0f, 19.0f}};
  const glm::vec3 ends[] = {{0.5f, -20.0f, 9.0f}, {5.0f, -10.0f, 7.0f}};
  for (int i = 0; i < 2; ++i) {
    auto hit = g.Raycast(starts[i], ends[i]);
    ASSERT_TRUE(hit.has_value()) << i;
    EXPECT_NEAR(hit->pointWorld.y, planeY(hit->pointWorld.x, hit->pointWorld.z), 1e-3f);
    EXPECT_NEAR(glm::length(hit->pointWorld - starts[i]), hit->distanceMeters, 1e-3f);
    const glm::vec3 dir = glm::normalize(ends[i] - starts[i]);
    const glm::vec3 onRay = starts[i] + dir * hit->distanceMeters;
    EXPECT_NEAR(glm::length(onRay - hit->pointWorld), 0.0f, 2e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(Planes, HeightGridPlaneTest,
                         testing::Values(PlaneCase{"Flat", 0.0f, 0.0f}, PlaneCase{"SlopeX", 0.3f, 0.0f},
                                         PlaneCase{"SlopeZ", 0.0f, -0.25f}, PlaneCase{"Diagonal", 0.2f, 0.15f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeightGridTest, RayEdgeCases) {
  const HeightGrid g = Plane({"Flat", 0.0f, 0.0f});
  // Starting under the surface counts as a hit at once, as a wheel sunk into the ground must.
  auto sunk = g.Raycast({0.0f, 2.0f, 10.0f}, {0.0f, -5.0f, 10.0f});
  ASSERT_TRUE(sunk.has_value());
  EXPECT_FLOAT_EQ(sunk->distanceMeters, 0.0f);
  // A ray that ends above the ground misses.
  EXPECT_FALSE(g.Raycast({0.0f, 9.0f, 10.0f}, {0.0f, 4.0f, 10.0f}).has_value());
  // Leaving the grid means the grid cannot answer; the caller falls back to the world test.
  EXPECT_FALSE(g.Raycast({0.0f, 9.0f, 10.0f}, {30.0f, -9.0f, 10.0f}).has_value());
  EXPECT_FALSE(g.Covers(-8.01f, 10.0f));
  EXPECT_TRUE(g.Covers(8.0f, 21.0f));
}

TEST(HeightGridTest, RayFindsTheFirstOfTwoBumps) {
  // Two ridges across X; a shallow ray must stop at the near one, not the far one.
  HeightGrid g;
  g.columns = 41;
  g.rows = 3;
  g.cellSizeM = 0.5f;
  for (int z = 0; z < g.rows; ++z)
    for (int x = 0; x < g.columns; ++x) g.heightsM.push_back((x == 10 || x == 30) ? 1.0f : 0.0f);
  auto hit = g.Raycast({0.0f, 0.8f, 0.5f}, {20.0f, 0.6f, 0.5f});
  ASSERT_TRUE(hit.has_value());
  EXPECT_LT(hit->pointWorld.x, 5.0f);
  EXPECT_GT(hit->pointWorld.x, 4.5f);
}

// A hit's height and normal are the ground's at the hit's own point, to the bit, on a bumpy grid and for rays
// down, slanted across cells and starting under the ground; a grid missing its heights answers no hit.
TEST(HeightGridTest, RayHitsCarryTheGroundAtTheirPoint) {
  HeightGrid g;
  g.columns = g.rows = 17;
  g.cellSizeM = 2.5f;
  g.originM = {-20.0f, -20.0f};
  g.baseHeightM = 1.0f;
  for (int z = 0; z < g.rows; ++z)
    for (int x = 0; x < g.columns; ++x) g.heightsM.push_back(0.6f * std::sin(0.9f * x) * std::cos(0.7f * z));
  struct Ray {
    glm::vec3 from, to;
  };
  const Ray rays[] = {{{0.3f, 5.0f, 1.1f}, {0.3f, -3.0f, 1.1f}},     // straight down
                      {{-4.0f, 2.6f, 3.0f}, {-3.7f, 0.0f, 3.2f}},    // a wheel's ray, tilted
                      {{-15.0f, 6.0f, -9.0f}, {12.0f, -2.0f, 14.0f}},  // long and shallow, across many cells
                      {{2.0f, -1.0f, 2.0f}, {2.0f, -4.0f, 2.0f}}};   // starting under the ground
  for (const Ray& r : rays) {
    const auto hit = g.Raycast(r.from, r.to);
    ASSERT_TRUE(hit.has_value());
    const float height = g.HeightAt(hit->pointWorld.x, hit->pointWorld.z);
    const glm::vec3 normal = g.NormalAt(hit->pointWorld.x, hit->pointWorld.z);
    EXPECT_EQ(hit->pointWorld.y, height);
    EXPECT_EQ(hit->normalWorld, normal);
  }
  HeightGrid missing = g;
  missing.heightsM.resize(5);
  ASSERT_FALSE(missing.IsValid());
  EXPECT_FALSE(missing.Raycast(rays[0].from, rays[0].to).has_value());
}

}  // namespace
}  // namespace mud
