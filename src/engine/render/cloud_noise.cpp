#include "engine/render/cloud_noise.h"

#include <algorithm>
#include <cmath>

namespace mud {

namespace {

// A lattice value in 0..1 for a cell, the cell taken modulo the period so the octave wraps with the tile.
float LatticeValue(int x, int y, int period, uint32_t salt) {
  uint32_t h = static_cast<uint32_t>((x % period + period) % period) * 0x8da6b343u ^
               static_cast<uint32_t>((y % period + period) % period) * 0xd8163841u ^ salt;
  h ^= h >> 13;
  h *= 0x85ebca6bu;
  h ^= h >> 16;
  return static_cast<float>(h & 0xffffu) / 65535.0f;
}

float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise at p (in lattice cells), smoothly interpolated between the four corners.
float ValueNoise(float px, float py, int period, uint32_t salt) {
  const float fx = std::floor(px), fy = std::floor(py);
  const int x = static_cast<int>(fx), y = static_cast<int>(fy);
  const float tx = Smooth(px - fx), ty = Smooth(py - fy);
  const float a = LatticeValue(x, y, period, salt), b = LatticeValue(x + 1, y, period, salt);
  const float c = LatticeValue(x, y + 1, period, salt), d = LatticeValue(x + 1, y + 1, period, salt);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

}  // namespace

std::vector<uint8_t> BakeCloudNoise(int size) {
  size = std::max(size, 1);
  std::vector<uint8_t> texels(static_cast<size_t>(size) * size);
  const float cellsPerTexel = static_cast<float>(kCloudTileCells) / size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Texel centres, so the tile's last column blends into its first as the sampler wraps.
      const float px = (x + 0.5f) * cellsPerTexel, py = (y + 0.5f) * cellsPerTexel;
      const float n = ValueNoise(px, py, kCloudTileCells, 0x9e3779b9u) * 0.62f +
                      ValueNoise(px * 2.0f + 7.0f, py * 2.0f + 7.0f, kCloudTileCells * 2, 0x7f4a7c15u) * 0.38f;
      texels[static_cast<size_t>(y) * size + x] = static_cast<uint8_t>(std::lround(std::clamp(n, 0.0f, 1.0f) * 255.0f));
    }
  }
  return texels;
}

}  // namespace mud
