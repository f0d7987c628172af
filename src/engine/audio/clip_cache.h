// Clips made once per run and shared by every scene that asks for them by name (a level's music, the
// nitro's roar): a restart or a second visit reuses the clip instead of synthesising it again. Holds a
// few clips; the one asked for least recently goes first, with any loops still made from it, so a
// capacity of twice what one scene asks for keeps the playing scene's clips while the next one loads.
// Must not depend on the object core or on game code.
#pragma once
#include <functional>
#include <list>
#include <string>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"

namespace mud::audio {

class ClipCache {
public:
  explicit ClipCache(AudioDevice& device, size_t capacity = 4);
  ~ClipCache();
  ClipCache(const ClipCache&) = delete;
  ClipCache& operator=(const ClipCache&) = delete;

  // The clip named `name`, made from make() the first time it is asked for. A null id (logged by the
  // device) when make() gives nothing the device takes; that is not kept, so a later call tries again.
  ClipId Get(const std::string& name, const std::function<Pcm()>& make);
  // Whether Get would reuse a clip rather than make one (so a loader can make the samples ahead, elsewhere).
  bool Contains(const std::string& name) const;
  size_t Size() const { return entries_.size(); }
  // How many clips were made, for tests and benchmarks.
  int MadeCount() const { return made_; }

private:
  struct Entry {
    std::string name;
    ClipId clip;
  };
  AudioDevice& device_;
  size_t capacity_;
  std::list<Entry> entries_;  // most recently asked for first
  int made_ = 0;
};

}  // namespace mud::audio
