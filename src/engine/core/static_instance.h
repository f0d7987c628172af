// The one rule for components the game reaches through a static `instance`: the newest one claims it when
// it wakes, and one that goes clears it only while it still points at itself, so an old scene's copy being
// destroyed after the new scene's woke never leaves the new one unreachable. The instances are declared
// thread_local: an engine run on a worker thread (a replay re-simulated to check it or to show it) has its own
// set and never reaches the game's. Header-only, no dependencies.
#pragma once

namespace mud {

template <class T>
void ClaimInstance(T*& instance, T& self) {
  instance = &self;
}

template <class T>
void ReleaseInstance(T*& instance, const T& self) {
  if (instance == &self) instance = nullptr;
}

}  // namespace mud
