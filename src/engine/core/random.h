// The game's one seedable random generator. Integer draws exclude the upper bound (Range(500, 800) gives
// 500..799), so a draw over 0..count is always a valid index into a list of that length.
#pragma once
#include <cstdint>
#include <random>

namespace mud {

class Random {
public:
  explicit Random(uint64_t seed = 0x6d75646c61726bULL) : engine_(seed) {}
  void Seed(uint64_t seed) { engine_.seed(seed); }
  // Uniform in [lo, hiExclusive); returns lo when the range is empty.
  int Range(int lo, int hiExclusive) {
    if (hiExclusive <= lo) return lo;
    return std::uniform_int_distribution<int>(lo, hiExclusive - 1)(engine_);
  }
  // Uniform in [lo, hi].
  float Range(float lo, float hi) {
    if (hi <= lo) return lo;
    return std::uniform_real_distribution<float>(lo, hi)(engine_);
  }
  float Value01() { return Range(0.0f, 1.0f); }

private:
  std::mt19937_64 engine_;
};

}  // namespace mud
