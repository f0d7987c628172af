#include "engine/render/quality.h"

#include <gtest/gtest.h>

#include <string>

namespace mud {
namespace {

// Each step up must cost at least as much as the one below on every axis, and the ends must
// differ in the expensive features, or the settings screen would offer choices that do nothing.
TEST(Quality, LevelsRiseInCostOnEveryAxis) {
  for (int i = 1; i < kQualityLevelCount; ++i) {
    const QualitySettings& lo = QualityLevel(i - 1);
    const QualitySettings& hi = QualityLevel(i);
    SCOPED_TRACE(hi.name);
    EXPECT_GE(hi.shadowMapSizePx, lo.shadowMapSizePx);
    EXPECT_GT(hi.drawDistanceM, lo.drawDistanceM);
    EXPECT_GE(hi.detailDistanceM, lo.detailDistanceM);
    EXPECT_GT(hi.particleBudget, lo.particleBudget);
    EXPECT_GE(SmoothsEdges(hi), SmoothsEdges(lo));
    EXPECT_GE(hi.renderScale, lo.renderScale);
    EXPECT_GE(hi.lodDistanceScale, lo.lodDistanceScale);
    EXPECT_GE(hi.particleMaxScreenFraction, lo.particleMaxScreenFraction);
    EXPECT_LE(hi.detailDistanceM, hi.drawDistanceM);
  }
  EXPECT_EQ(QualityLevel(0).shadowMapSizePx, 0);
  EXPECT_LT(QualityLevel(0).renderScale, 1.0f);
  EXPECT_TRUE(SmoothsEdges(QualityLevel(5)));
  EXPECT_FALSE(SmoothsEdges(QualityLevel(0)));
  EXPECT_GT(QualityLevel(5).shadowMapSizePx, 0);
  EXPECT_GT(QualityLevel(5).lodDistanceScale, QualityLevel(0).lodDistanceScale);
}

// The map shrinks with the scene below 1080 lines, in whole steps of 256 texels, to half at most, and never
// grows past the table's size on a taller scene.
TEST(Quality, ShadowMapFollowsTheSceneHeight) {
  struct Case {
    int level, sceneHeightPx, expectedPx;
  };
  const Case cases[] = {
      {5, 1080, 3072}, {5, 2160, 3072}, {5, 720, 2048}, {5, 900, 2560}, {5, 540, 1536}, {5, 100, 1536},
      {4, 720, 1280},  {3, 720, 1024},  {2, 720, 0},    {0, 1080, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(QualityLevel(c.level).name) + " at " + std::to_string(c.sceneHeightPx));
    EXPECT_EQ(ShadowMapSizeFor(QualityLevel(c.level), c.sceneHeightPx), c.expectedPx);
  }
}

TEST(Quality, OutOfRangeIndicesClamp) {
  EXPECT_EQ(&QualityLevel(-3), &QualityLevel(0));
  EXPECT_EQ(&QualityLevel(6), &QualityLevel(5));
  EXPECT_EQ(ClampQualityIndex(99), 5);
}

}  // namespace
}  // namespace mud
