// Keeps the sound libraries' own complaints off the terminal while the game looks for a sound device: on
// a machine without a sound card the device search fails through a dozen steps, and each would print a
// line before the game says, once, that it plays silent. What they said is kept, so the game's one line
// can give the first reason. Used by the OpenAL backend only; knows the sound libraries' C interfaces and
// nothing of the engine.
#pragma once
#include <string>

namespace mud::audio {

// Asks OpenAL Soft to log nothing unless the player chose a log level (ALSOFT_LOGLEVEL) themselves. Takes
// effect only before OpenAL's first call in the process, so the backend calls it before any.
void QuietOpenAlLogUnlessChosen();

// While one lives, ALSA's error messages are collected instead of written to stderr; the default handler is
// back when it goes. One at a time (ALSA has one handler per process); opening a device is main-thread work.
class QuietAlsaErrors {
public:
  QuietAlsaErrors();
  ~QuietAlsaErrors();
  QuietAlsaErrors(const QuietAlsaErrors&) = delete;
  QuietAlsaErrors& operator=(const QuietAlsaErrors&) = delete;

  // The first message ALSA gave meanwhile ("cannot find card '0'"), empty when it gave none.
  std::string FirstMessage() const;
  int MessageCount() const;
};

}  // namespace mud::audio
