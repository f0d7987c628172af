// Rounding as the standard library does it, without its out-of-line call, for what is worked out many times a
// physics step (a position rounded to the nearest sample, an angle kept within a turn). The same answers as
// std::lround and std::remainder for every float. Plain arithmetic: depends on nothing.
#pragma once
#include <cmath>

namespace mud {

// std::lround(v): the nearest whole number, halves away from zero.
inline long RoundToLong(float v) {
  // From 2^23 on every float is whole; that, infinities and NaN go to the library as before.
  if (!(std::fabs(v) < 8388608.0f)) return std::lround(v);
  const long whole = static_cast<long>(v);                // towards zero
  const float fraction = v - static_cast<float>(whole);  // exact below 2^23
  if (fraction >= 0.5f) return whole + 1;
  if (fraction <= -0.5f) return whole - 1;
  return whole;
}

// std::remainder(x, period): x itself while it lies within half a finite, positive period (exactly what the
// library gives there), the library's answer for anything else.
inline float RemainderOf(float x, float period) {
  if (period > 0.0f && period <= 3.4e38f && std::fabs(x) <= 0.5f * period) return x;
  return std::remainder(x, period);
}

}  // namespace mud
