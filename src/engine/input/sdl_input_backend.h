// The SDL2 input backend: drains SDL's event queue into an InputState, keeps game controllers
// open across hot-plug, and reports window events to the app as flags. SDL stays inside the
// .cpp. Must not depend on the object core, the window module or game code.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/input/input_state.h"

namespace mud::input {

// Gathered by one Poll; the app reads them after polling and acts (quit, resize, fullscreen).
struct WindowFlags {
  bool quitRequested = false;  // window closed or SIGINT/SIGTERM
  bool resized = false;
  int widthPixels = 0;  // the new size when resized
  int heightPixels = 0;
  bool focusGained = false;
  bool focusLost = false;         // lost or minimised; held input was released when this happened
  bool toggleFullscreen = false;  // Alt+Enter or F11
};

// Whether a keyboard key arrives under this name (SDL's scancode names, as "Return", "Left Shift", "W",
// "F11"; case aside, as InputState ignores it): the names InputState's keys go by.
bool IsKeyName(std::string_view name);

class SdlInputBackend {
public:
  struct Options {
    // Community controller mappings. Empty: $SDL_GAMECONTROLLERCONFIG_FILE, then
    // /usr/share/sdl2/gamecontrollerdb.txt and /usr/local/share/sdl2/gamecontrollerdb.txt.
    std::string mappingFile;
  };

  SdlInputBackend();
  explicit SdlInputBackend(const Options& options);
  ~SdlInputBackend();
  SdlInputBackend(const SdlInputBackend&) = delete;
  SdlInputBackend& operator=(const SdlInputBackend&) = delete;

  // False when SDL's event or controller subsystem failed to start (logged); Poll then only
  // resets the flags.
  bool Ok() const;

  // Drains every pending SDL event into `state`. Call state.BeginFrame() first.
  void Poll(InputState& state);
  const WindowFlags& Window() const;

  // Rumbles the active controller, strength 0..1 on both motors. False when there is no
  // controller or it cannot rumble.
  bool Rumble(float strength, float seconds);
  bool GamepadConnected() const;
  std::string GamepadName() const;  // "" without a controller

  // Touch positions arrive normalised; they are scaled by the window's size, or by this size
  // when the event names no window (pushed events, tests). Resize events update it too.
  void SetViewSizePixels(int widthPixels, int heightPixels);

  void StartTextInput();
  void StopTextInput();

  // Where the controller mappings came from ("" if none) and how many were added.
  const std::string& MappingFile() const;
  int MappingsAdded() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mud::input
