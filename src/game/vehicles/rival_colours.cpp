#include "game/vehicles/rival_colours.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace game {

namespace {

glm::vec3 Hex(unsigned rgb) {
  return glm::vec3((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255) / 255.0f;
}

float Linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

glm::vec3 Lab(glm::vec3 srgb) {
  const glm::vec3 l(Linear(srgb.r), Linear(srgb.g), Linear(srgb.b));
  // sRGB to XYZ under D65, scaled by the white point.
  const float x = (0.4124f * l.r + 0.3576f * l.g + 0.1805f * l.b) / 0.95047f;
  const float y = 0.2126f * l.r + 0.7152f * l.g + 0.0722f * l.b;
  const float z = (0.0193f * l.r + 0.1192f * l.g + 0.9505f * l.b) / 1.08883f;
  auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
  return {116.0f * f(y) - 16.0f, 500.0f * (f(x) - f(y)), 200.0f * (f(y) - f(z))};
}

}  // namespace

float PerceivedDifference(glm::vec3 a, glm::vec3 b) { return glm::length(Lab(a) - Lab(b)); }

const std::vector<PaintScheme>& RivalColours::Palette() {
  // Spread round the colour wheel and over light and dark, so neighbours on the grid never look alike.
  static const std::vector<PaintScheme> palette = {
      {Hex(0x2f8fe0), Hex(0xf4f4f0)},  // sky blue, white
      {Hex(0x8fd12a), Hex(0x1b1b1b)},  // lime, black
      {Hex(0xd43c9a), Hex(0xf4f4f0)},  // magenta, white
      {Hex(0xf2c81e), Hex(0x161616)},  // yellow, black
      {Hex(0x1fb5a5), Hex(0x102a30)},  // teal, deep blue
      {Hex(0x7a3fd1), Hex(0xf2c81e)},  // violet, yellow
      {Hex(0x24356e), Hex(0xc8ccd4)},  // navy, silver
      {Hex(0xd62828), Hex(0xf4f4f0)},  // red, white
      {Hex(0x1c1c1c), Hex(0x8fd12a)},  // black, lime
      {Hex(0x2f7a3a), Hex(0xf4f4f0)},  // forest green, white
      {Hex(0xf48fb1), Hex(0x3a1c2c)},  // pink, plum
      {Hex(0xe0e4ea), Hex(0xd62828)},  // white, red
  };
  return palette;
}

std::vector<PaintScheme> RivalColours::For(const PaintScheme& player, int count) {
  std::vector<PaintScheme> out;
  if (count <= 0) return out;
  const auto& palette = Palette();
  std::vector<PaintScheme> usable;
  for (const PaintScheme& s : palette) {
    if (PerceivedDifference(s.body, player.body) < kMinDifferenceFromPlayer) continue;
    if (PerceivedDifference(s.body, player.accent) < kMinDifferenceFromPlayer) continue;
    usable.push_back(s);
  }
  if (usable.empty()) usable = palette;
  // Every player colour rules out only a few entries; should a field outnumber what is left, later rivals
  // take the usable schemes again with body and accent swapped where the swap is still unlike the player.
  for (int i = 0; i < count; ++i) {
    const size_t k = static_cast<size_t>(i) % usable.size();
    PaintScheme s = usable[k];
    if (static_cast<size_t>(i) >= usable.size() &&
        PerceivedDifference(s.accent, player.body) >= kMinDifferenceFromPlayer &&
        PerceivedDifference(s.accent, player.accent) >= kMinDifferenceFromPlayer)
      std::swap(s.body, s.accent);
    out.push_back(s);
  }
  return out;
}

}  // namespace game
