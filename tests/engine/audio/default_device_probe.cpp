// Opens the system's default sound device as the game does and says which backend it got, so a test can
// watch everything the attempt writes to the terminal from outside the test process (OpenAL reads its
// settings once per process).
#include <cstdio>

#include "engine/audio/audio.h"

int main() {
  mud::audio::AudioDevice device;
  std::printf("%s\n", device.IsSilent() ? "silent" : "openal");
  return 0;
}
