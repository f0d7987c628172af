// How the game window should be shown: window mode, vsync and the frame-rate cap, as the game's
// settings choose them. The windowed app applies a change to the window before the next frame;
// headless runs keep the values so the settings stay observable. Plain data; no SDL.
#pragma once

namespace mud {

enum class WindowMode {
  Windowed = 0,
  BorderlessFullscreen = 1,  // a desktop-sized window over everything, no video mode change
  ExclusiveFullscreen = 2,   // the display switched to the game (its native mode)
};

struct DisplaySettings {
  WindowMode windowMode = WindowMode::Windowed;
  bool vsync = true;
  // Frames per second the loop never exceeds; 0 = no cap beyond vsync.
  int frameRateCapFps = 144;
};

}  // namespace mud
