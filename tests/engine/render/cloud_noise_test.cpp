#include "engine/render/cloud_noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace mud {
namespace {

constexpr int kSize = 128;

int At(const std::vector<uint8_t>& t, int x, int y) {
  return t[static_cast<size_t>((y + kSize) % kSize) * kSize + (x + kSize) % kSize];
}

// The sky repeats the tile across the whole dome: a seam would show as a straight line through every cloud.
// Across the wrap, neighbouring texels must differ no more than neighbours anywhere inside the tile.
TEST(CloudNoise, TileWrapsWithoutASeam) {
  const std::vector<uint8_t> t = BakeCloudNoise(kSize);
  ASSERT_EQ(t.size(), static_cast<size_t>(kSize * kSize));
  int inside = 0, across = 0;
  for (int i = 0; i < kSize; ++i) {
    for (int j = 1; j < kSize - 1; ++j) {
      inside = std::max({inside, std::abs(At(t, j + 1, i) - At(t, j, i)), std::abs(At(t, i, j + 1) - At(t, i, j))});
    }
    across = std::max({across, std::abs(At(t, 0, i) - At(t, kSize - 1, i)), std::abs(At(t, i, 0) - At(t, i, kSize - 1))});
  }
  EXPECT_GT(inside, 0);
  EXPECT_LE(across, inside);
}

// Cloud cover thresholds sit between 0.38 and 0.98 of the noise: a flat or clipped picture would give a sky that
// is all cloud or none at every cover setting.
TEST(CloudNoise, SpreadsOverTheCoverRange) {
  const std::vector<uint8_t> t = BakeCloudNoise(kSize);
  const auto [lo, hi] = std::minmax_element(t.begin(), t.end());
  EXPECT_LT(*lo, 0.38 * 255);
  EXPECT_GT(*hi, 0.7 * 255);
  const long above = std::count_if(t.begin(), t.end(), [](uint8_t v) { return v > 0.6 * 255; });
  EXPECT_GT(above, kSize * kSize / 20);
  EXPECT_LT(above, kSize * kSize / 2);
}

}  // namespace
}  // namespace mud
