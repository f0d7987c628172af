/*
 * Records whether the game wants the display kept awake and passes that to SDL only once its video
 * subsystem is running.
 */
#include "engine/platform/screen_sleep.h"

#include <SDL.h>

#include <atomic>

namespace mud {
namespace {
std::atomic<bool> wish{false};
}  // namespace

bool SetKeepScreenAwake(bool awake) {
  wish = awake;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  if (awake) SDL_DisableScreenSaver();
  else SDL_EnableScreenSaver();
  return true;
}

bool KeepScreenAwake() { return wish; }

}  // namespace mud
