// RoundToLong stands in for std::lround where positions are rounded to samples every step: it must give the
// library's answer for every float, or a race would come out otherwise.
#include "engine/core/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace mud {
namespace {

TEST(Rounding, RoundToLongAgreesWithTheLibrary) {
  std::vector<float> values = {0.0f,    -0.0f,  0.5f,    -0.5f,   1.5f,     -1.5f,    2.5f,      -2.5f,
                               0.49999997f, -0.49999997f, 1234.5f, -1234.5f, 4194304.5f, -4194304.5f,
                               8388607.0f, 8388608.0f, -8388608.0f, 16777217.0f, 1e12f, -1e12f};
  // Either side of every half and whole number in a stretch of positions, as a car's would be.
  for (float v = -300.0f; v <= 300.0f; v += 0.25f)
    for (float near : {v, std::nextafter(v, -1e9f), std::nextafter(v, 1e9f)}) values.push_back(near);
  for (float v : values) EXPECT_EQ(RoundToLong(v), std::lround(v)) << v;
  // What the library gives a value no whole number holds, whatever that is, comes back as it was.
  for (float v : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN(), 1e30f})
    EXPECT_EQ(RoundToLong(v), std::lround(v)) << v;
}

TEST(Rounding, RemainderOfAgreesWithTheLibrary) {
  // Angles kept within a turn, as wheels and headings are, and anything else a step may hand over.
  constexpr float kTurn = 6.2831855f;
  std::vector<float> values = {0.0f, -0.0f, 0.5f * kTurn, -0.5f * kTurn, kTurn, -kTurn, 1.5f * kTurn, 1e9f, -1e9f,
                               std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  for (float v = -3.0f * kTurn; v <= 3.0f * kTurn; v += 0.01f)
    for (float near : {v, std::nextafter(v, -1e9f), std::nextafter(v, 1e9f)}) values.push_back(near);
  for (float half : {0.5f * kTurn, -0.5f * kTurn, 1.5f * kTurn})
    for (float near : {std::nextafter(half, -1e9f), std::nextafter(half, 1e9f)}) values.push_back(near);
  for (float period : {kTurn, 1.0f, 3.0f, 0.0f, -2.0f, std::numeric_limits<float>::infinity()})
    for (float v : values) {
      const float got = RemainderOf(v, period), want = std::remainder(v, period);
      if (std::isnan(want)) EXPECT_TRUE(std::isnan(got)) << v;
      else EXPECT_EQ(std::signbit(got), std::signbit(want)) << v;
      if (!std::isnan(want)) EXPECT_EQ(got, want) << v << " over " << period;
    }
}

}  // namespace
}  // namespace mud
