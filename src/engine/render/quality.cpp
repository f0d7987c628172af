#include "engine/render/quality.h"

#include <algorithm>

namespace mud {

namespace {

// | idx | sun shadows     | draw / detail m | LOD x | particles | edges  | scale | clouds |
// |  0  | blobs           | 220 / 90        | 0.6   |   96      |  -     | 0.60  |  no    |
// |  1  | blobs           | 320 / 140       | 0.8   |  192      |  -     | 0.80  |  no    |
// |  2  | blobs           | 450 / 200       | 1.0   |  384      |  -     | 1.00  |  yes   |
// |  3  | map 1536, 1 tap | 600 / 280       | 1.4   |  768      |  -     | 1.00  |  yes   |
// |  4  | map 2048, 4 taps| 800 / 380       | 1.8   | 1536      | 4x MSAA| 1.00  |  yes   |
// |  5  | map 3072, 4 taps| 1100 / 520      | 2.5   | 3072      | filter | 1.00  |  yes   |
// Shadow map sizes are for a scene of 1080 lines; lower ones get a map as much smaller (ShadowMapSizeFor), so a
// shadow's edge is as many pixels wide at every window size: Ultra holds a 2048 map at 720p, not 3072.
// Level 2 is the game's default ("High") and must hold 60 fps on a 4-thread software rasteriser
// at 720p. There the shadow-map lookup alone would cost more per pixel than all the rest of the
// shading, so up to level 2 instances flagged for it get soft blob shadows instead. Level 0
// roughly halves level 2's cost; levels 4 and 5 are for real GPUs. Particle quads are capped in
// screen size on every level because software rasterisers stall on large overlapping blended quads.
// Level 5 smooths its edges with a filter in the composite pass it has anyway (for bloom) instead of 4x
// multisampling: a software rasteriser shades every sample, so multisampling cost that level two fifths of
// its frame, and with flat-shaded, untextured surfaces nearly every contrast the filter finds is a
// geometry edge.
constexpr QualitySettings kLevels[kQualityLevelCount] = {
    {"Low", 0, 60.0f, 1, 220.0f, 90.0f, 0.6f, 96, 0.05f, 0, false, 0.6f, false},
    {"Medium", 0, 60.0f, 1, 320.0f, 140.0f, 0.8f, 192, 0.06f, 0, false, 0.8f, false},
    {"High", 0, 60.0f, 1, 450.0f, 200.0f, 1.0f, 384, 0.06f, 0, false, 1.0f, true},
    {"Very High", 1536, 70.0f, 1, 600.0f, 280.0f, 1.4f, 768, 0.08f, 0, false, 1.0f, true},
    {"Extreme", 2048, 85.0f, 4, 800.0f, 380.0f, 1.8f, 1536, 0.10f, 4, false, 1.0f, true},
    {"Ultra", 3072, 100.0f, 4, 1100.0f, 520.0f, 2.5f, 3072, 0.10f, 0, true, 1.0f, true},
};

}  // namespace

int ShadowMapSizeFor(const QualitySettings& q, int sceneHeightPx) {
  if (q.shadowMapSizePx <= 0) return 0;
  const int share = std::clamp(sceneHeightPx, kShadowMapFullHeightPx / 2, kShadowMapFullHeightPx);
  const int scaled = (q.shadowMapSizePx * share / kShadowMapFullHeightPx + 128) / 256 * 256;
  return std::clamp(scaled, 256, q.shadowMapSizePx);
}

int ClampQualityIndex(int index) { return std::clamp(index, 0, kQualityLevelCount - 1); }

const QualitySettings& QualityLevel(int index) { return kLevels[ClampQualityIndex(index)]; }

}  // namespace mud
