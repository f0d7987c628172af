#include "engine/render/sky_region.h"

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include <algorithm>

namespace mud {

SkyRegion SkyRegionAbove(const glm::mat4& invViewProj, glm::vec3 cameraPos, float belowHorizon) {
  auto ray = [&](glm::vec2 ndc) {
    const glm::vec4 h = invViewProj * glm::vec4(ndc, 1.0f, 1.0f);
    return glm::vec3(h) / h.w - cameraPos;
  };
  const glm::vec2 square[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  // A ray's height is affine across the screen (far-plane points are), its length is not; the longest corner
  // ray bounds every length, so "height >= -belowHorizon * longest" is a straight cut that keeps every wanted ray.
  float longest = 0.0f;
  float height[4];
  for (int i = 0; i < 4; ++i) {
    const glm::vec3 r = ray(square[i]);
    longest = std::max(longest, glm::length(r));
    height[i] = r.y;
  }
  const float floorHeight = -belowHorizon * longest;
  SkyRegion region;
  // One clip of the square against that straight cut (it stays convex; at most one corner is added).
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const float a = height[i] - floorHeight, b = height[j] - floorHeight;
    if (a >= 0.0f) region.cornersNdc[region.count++] = square[i];
    if ((a >= 0.0f) != (b >= 0.0f)) {
      const float t = a / (a - b);
      region.cornersNdc[region.count++] = square[i] + (square[j] - square[i]) * t;
    }
  }
  if (region.count < 3) region.count = 0;
  return region;
}

}  // namespace mud
