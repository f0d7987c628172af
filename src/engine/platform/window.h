// The game window: one SDL2 window with an OpenGL 3.3 core context (functions through libepoxy).
// It never polls SDL events; the input module owns the event queue and forwards resize and close
// here (`OnResized`). Must not depend on the renderer, the object core or any game code.
#pragma once
#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/platform/display_settings.h"

namespace mud {

struct WindowOptions {
  std::string title = "Mudlark";
  int widthPx = 1280;  // window size in screen coordinates; on high-DPI screens the drawable is larger
  int heightPx = 720;
  bool fullscreen = false;  // borderless fullscreen on the desktop mode, never a video mode change
  bool vsync = true;
  bool resizable = true;
  bool hidden = false;  // tests and benchmarks render without showing anything
};

class Window {
public:
  // Opens the window and makes its GL context current. On failure returns null and, when `error`
  // is given, says why (no video driver, no GL 3.3). With neither DISPLAY nor WAYLAND_DISPLAY set
  // and no SDL_VIDEODRIVER chosen, it picks SDL's offscreen driver so headless machines still get GL.
  static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error = nullptr);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void SwapBuffers();

  // Pixels the GL framebuffer has; differs from WindowSize on high-DPI screens.
  glm::ivec2 DrawableSize() const;
  // Screen coordinates, the unit mouse and touch events arrive in.
  glm::ivec2 WindowSize() const;
  // Drawable pixels per window coordinate (1 on ordinary screens, 2 on most high-DPI ones).
  float PixelScale() const;

  // Windowed, borderless fullscreen (the desktop's size, no mode change) or exclusive fullscreen (the
  // display's native mode given to the game). A mode the driver refuses leaves the window as it was,
  // with a log line; returns whether the window is now in that mode.
  bool SetMode(WindowMode mode);
  WindowMode Mode() const;
  // Fullscreen on is borderless; off is windowed.
  void SetFullscreen(bool fullscreen);
  // Windowed to borderless fullscreen and back (F11).
  void ToggleFullscreen();
  bool IsFullscreen() const;

  // Returns false (with a log line) when the driver refuses, e.g. offscreen has no vsync.
  bool SetVsync(bool on);
  bool VsyncEnabled() const;
  // Resizes the windowed-mode window (screen coordinates); ignored while fullscreen except that the
  // size is remembered for when fullscreen ends.
  void SetWindowSize(int widthPx, int heightPx);

  // The input module calls this on SDL_WINDOWEVENT_SIZE_CHANGED / RESIZED so cached sizes are fresh.
  void OnResized();
  // The SDL window id, so the input module can tell our events from others.
  uint32_t SdlWindowId() const;
  // Renderer and driver strings, for the log and bug reports.
  std::string GlDescription() const;

private:
  Window() = default;
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace mud
