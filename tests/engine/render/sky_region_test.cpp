#include "engine/render/sky_region.h"

#include "engine/render/camera.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <string>

namespace mud {
namespace {

constexpr float kBelowHorizon = 1.0f / 6.0f;
constexpr float kAspect = 16.0f / 9.0f;

struct View {
  const char* name;
  float pitchDegrees;  // up is positive
  float rollDegrees;
  float fovDegrees;
};

Camera CameraFor(const View& v) {
  Camera c;
  c.positionWorld = {12.0f, 3.0f, -40.0f};
  c.fovDegrees = v.fovDegrees;
  c.farM = 450.0f;
  c.rotation = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)) *
               glm::angleAxis(glm::radians(v.pitchDegrees), glm::vec3(1, 0, 0)) *
               glm::angleAxis(glm::radians(v.rollDegrees), glm::vec3(0, 0, 1));
  return c;
}

bool Inside(const SkyRegion& r, glm::vec2 p) {
  // Convex and in order: p is inside when it is on the same side of every edge (a hair of slack for the edge).
  float sign = 0.0f;
  for (int i = 0; i < r.count; ++i) {
    const glm::vec2 a = r.cornersNdc[i], b = r.cornersNdc[(i + 1) % r.count];
    const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (std::abs(cross) < 1e-4f) continue;
    if (sign == 0.0f) sign = cross;
    if ((cross > 0.0f) != (sign > 0.0f)) return false;
  }
  return true;
}

// The pass may draw a little more than it must, never less: every pixel whose ray rises above the cut is inside
// the region, for level, pitched, rolled and wide views; and where the view looks well below the horizon, the
// region leaves that part of the screen out, which is the whole point.
TEST(SkyRegion, CoversEveryRayAboveTheCutAndLeavesTheGroundOut) {
  const View views[] = {{"level", 0, 0, 60},     {"chase", -12, 0, 60},    {"down", -40, 0, 60},
                        {"up", 35, 0, 60},       {"rolled", -8, 25, 60},   {"wide", -10, 0, 90},
                        {"tilted", 20, -40, 75}, {"steep", -75, 10, 60}};
  for (const View& v : views) {
    SCOPED_TRACE(v.name);
    const Camera cam = CameraFor(v);
    const glm::mat4 viewProj = ProjectionMatrix(cam, kAspect) * ViewMatrix(cam);
    const glm::mat4 inv = glm::inverse(viewProj);
    const SkyRegion region = SkyRegionAbove(inv, cam.positionWorld, kBelowHorizon);
    int wanted = 0, covered = 0, total = 0;
    for (int iy = 0; iy <= 40; ++iy) {
      for (int ix = 0; ix <= 40; ++ix) {
        const glm::vec2 ndc{ix / 20.0f - 1.0f, iy / 20.0f - 1.0f};
        const glm::vec4 h = inv * glm::vec4(ndc, 1.0f, 1.0f);
        const glm::vec3 d = glm::normalize(glm::vec3(h) / h.w - cam.positionWorld);
        const bool inside = region.count > 0 && Inside(region, ndc);
        ++total;
        covered += inside;
        if (d.y >= -kBelowHorizon) {
          ++wanted;
          EXPECT_TRUE(inside) << "ray at " << ndc.x << ", " << ndc.y << " rises to " << d.y;
        }
      }
    }
    if (wanted == total) EXPECT_EQ(covered, total);
    if (v.pitchDegrees <= -12 && v.rollDegrees == 0) EXPECT_LT(covered, total * 3 / 4) << "the ground is drawn over";
    if (v.pitchDegrees <= -75) EXPECT_EQ(region.count, 0);
  }
}

}  // namespace
}  // namespace mud
