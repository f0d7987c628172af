// The engine's graphics switches as game rules set them: the quality level by index (0..5) and the
// bloom post-effect. The windowed app applies changes to the renderer before the next frame; headless
// runs keep the values so settings stay observable.
#pragma once

namespace mud::view {

struct GraphicsSettings {
  int qualityLevel = 2;
  bool bloomEnabled = false;
};

}  // namespace mud::view
