// The engine's graphics switches as game rules set them: the quality level by index (0..5), the
// bloom post-effect and the player's resolution scale. The windowed app applies changes to the
// renderer before the next frame; headless runs keep the values so settings stay observable.
#pragma once

namespace mud::view {

struct GraphicsSettings {
  int qualityLevel = 2;
  bool bloomEnabled = false;
  float resolutionScale = 1.0f;  // 3D resolution on top of the quality level's own (0.5..1)
};

}  // namespace mud::view
