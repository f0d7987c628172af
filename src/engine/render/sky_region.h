// Where on screen the sky pass has anything to draw. Below a certain angle under the horizon the sky is the
// plain fog colour the frame is cleared to, so the pass covers only the part of the screen whose view rays
// rise above that angle: the rest is ground, and testing its depth against a far-plane triangle was most of the
// sky's cost on a software rasteriser. Pure GLM, no GL: tested headless.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace mud {

struct SkyRegion {
  glm::vec2 cornersNdc[5]{};  // a convex polygon in normalised device coordinates, in order
  int count = 0;              // 0: the whole screen looks below the angle (nothing to draw)
};

// The screen's part whose rays from `cameraPos` (through the far plane of `invViewProj`) have a direction with
// y / length >= -belowHorizon, widened so that it never leaves out such a ray (it may include a little more).
SkyRegion SkyRegionAbove(const glm::mat4& invViewProj, glm::vec3 cameraPos, float belowHorizon);

}  // namespace mud
