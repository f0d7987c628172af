// The sky's cloud layer as a baked picture: one tile of two octaves of smooth value noise that wraps
// seamlessly, so the sky shader reads one texel per pixel instead of hashing eight lattice points.
// Plain data, no GL: the renderer uploads it once; tests read it headless.
#pragma once

#include <cstdint>
#include <vector>

namespace mud {

// Lattice cells of the coarse octave across one tile; the fine octave has twice as many. The sky shader
// scales its cloud coordinates (in coarse cells) by 1 / kCloudTileCells to address the texture.
constexpr int kCloudTileCells = 8;

// size x size texels, row by row, 0..255 for noise 0..1 (0.62 of the coarse octave plus 0.38 of the fine).
std::vector<uint8_t> BakeCloudNoise(int size);

}  // namespace mud
