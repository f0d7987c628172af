/*
 * Keeps clips in a list ordered by last request and finds them by a linear name search. Evicted
 * clips, and those left at destruction, go back to the device, which is held by reference and so
 * must outlive the cache.
 */
#include "engine/audio/clip_cache.h"

#include <algorithm>

namespace mud::audio {

ClipCache::ClipCache(AudioDevice& device, size_t capacity) : device_(device), capacity_(std::max<size_t>(capacity, 1)) {}

ClipCache::~ClipCache() {
  for (const Entry& e : entries_) device_.DestroyClip(e.clip);
}

bool ClipCache::Contains(const std::string& name) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.name == name && device_.IsValid(e.clip); });
}

ClipId ClipCache::Get(const std::string& name, const std::function<Pcm()>& make) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; });
  if (it != entries_.end() && device_.IsValid(it->clip)) {
    entries_.splice(entries_.begin(), entries_, it);
    return it->clip;
  }
  // Dropping the stale entry before remaking its clip keeps names unique in the list.
  if (it != entries_.end()) entries_.erase(it);
  const Pcm pcm = make();
  const ClipId clip = device_.CreateClip(pcm.samples, pcm.sampleRateHz);
  if (clip.IsNull()) return clip;
  ++made_;
  entries_.push_front({name, clip});
  while (entries_.size() > capacity_) {
    device_.DestroyClip(entries_.back().clip);
    entries_.pop_back();
  }
  return clip;
}

}  // namespace mud::audio
