#include "engine/audio/quiet_probe.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace mud::audio {
namespace {

// ALSA calls a plain C function, so what it said waits here until the probe that installed it reads it.
struct Collected {
  std::mutex mutex;
  std::string first;
  int count = 0;
};

Collected& Messages() {
  static Collected collected;
  return collected;
}

void Collect(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/, const char* fmt, ...) {
  char text[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  Collected& c = Messages();
  std::lock_guard lock(c.mutex);
  if (c.count++ == 0) c.first = text;
}

}  // namespace

void QuietOpenAlLogUnlessChosen() {
  // 0 leaves OpenAL Soft silent; without the variable it prints its errors ("(EE) Could not open playback
  // device"), which the game reports itself.
  setenv("ALSOFT_LOGLEVEL", "0", /*overwrite=*/0);
}

QuietAlsaErrors::QuietAlsaErrors() {
  {
    Collected& c = Messages();
    std::lock_guard lock(c.mutex);
    c.first.clear();
    c.count = 0;
  }
  snd_lib_error_set_handler(&Collect);
}

QuietAlsaErrors::~QuietAlsaErrors() { snd_lib_error_set_handler(nullptr); }

std::string QuietAlsaErrors::FirstMessage() const {
  Collected& c = Messages();
  std::lock_guard lock(c.mutex);
  return c.first;
}

int QuietAlsaErrors::MessageCount() const {
  Collected& c = Messages();
  std::lock_guard lock(c.mutex);
  return c.count;
}

}  // namespace mud::audio
