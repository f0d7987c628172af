// ClipCache: a clip is made once per name and shared; the least recently asked-for clip goes first when
// the cache is full, and a clip the device refused is not remembered.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/clip_cache.h"

namespace mud::audio {
namespace {

// Drives ClipCache on a silent device, where clip ids can be checked without sound hardware. Get
// receives a callable that makes the samples only on a miss, so counting its runs tells hits from
// misses, while the device shows which clips are still alive. The cache goes on using the device
// it was built with, so each test declares the device first and lets it outlive the cache.
AudioDevice::Options Silent() {
  AudioDevice::Options o;
  o.forceSilent = true;
  return o;
}

Pcm Tone(float seconds) {
  Pcm pcm;
  pcm.sampleRateHz = 22050;
  // Only the length matters to these tests, so every sample has the same value; 0.5 s gives 11025
  // of them.
  pcm.samples.assign(static_cast<size_t>(seconds * pcm.sampleRateHz), 0.25f);
  return pcm;
}

TEST(ClipCache, MakesEachNamedClipOnceAndSharesIt) {
  AudioDevice device(Silent());
  ClipCache cache(device);
  int made = 0;
  auto make = [&] {
    ++made;
    return Tone(0.5f);
  };
  const ClipId first = cache.Get("music 7", make);
  const ClipId again = cache.Get("music 7", make);
  const ClipId other = cache.Get("nitro", make);
  EXPECT_FALSE(first.IsNull());
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  // Three calls with two names run the maker twice.
  EXPECT_EQ(made, 2);
  EXPECT_FLOAT_EQ(device.ClipSeconds(first), 0.5f);
  EXPECT_TRUE(cache.Contains("music 7"));
  EXPECT_FALSE(cache.Contains("music 8"));
}

TEST(ClipCache, DropsTheLeastRecentlyAskedForWhenFull) {
  AudioDevice device(Silent());
  ClipCache cache(device, 2);
  const ClipId a = cache.Get("a", [] { return Tone(0.1f); });
  const ClipId b = cache.Get("b", [] { return Tone(0.1f); });
  // A hit has to refresh the order. If clips were dropped in the order they were made, a would go
  // instead of b.
  cache.Get("a", [] { return Tone(0.1f); });  // a is now the most recent
  // Made directly on the device, without the cache being involved.
  const SourceId loopOnB = device.CreateLoop(b);
  const ClipId c = cache.Get("c", [] { return Tone(0.1f); });
  EXPECT_EQ(cache.Size(), 2u);
  EXPECT_TRUE(device.IsValid(a));
  EXPECT_TRUE(device.IsValid(c));
  EXPECT_FALSE(device.IsValid(b)) << "the least recently asked-for clip goes";
  EXPECT_FALSE(device.IsValid(loopOnB)) << "and its loops with it";
  EXPECT_FALSE(cache.Contains("b"));
  int made = 0;
  // Making b again overfills the cache once more and pushes out a, so the checks on a have to come
  // before this.
  cache.Get("b", [&] {
    ++made;
    return Tone(0.1f);
  });
  EXPECT_EQ(made, 1) << "a dropped clip is made again when asked for";
}

TEST(ClipCache, RefusedClipIsNotRemembered) {
  AudioDevice device(Silent());
  ClipCache cache(device);
  // The device refuses a clip without samples, and Get passes the null id on.
  EXPECT_TRUE(cache.Get("broken", [] { return Pcm{}; }).IsNull());
  EXPECT_EQ(cache.Size(), 0u);
  EXPECT_FALSE(cache.Get("broken", [] { return Tone(0.2f); }).IsNull()) << "a later call tries again";
  // Both makers ran, but only the clip that was accepted is counted.
  EXPECT_EQ(cache.MadeCount(), 1);
}

TEST(ClipCache, ClipsGoWithTheCache) {
  AudioDevice device(Silent());
  ClipId clip;
  {
    ClipCache cache(device);
    clip = cache.Get("music", [] { return Tone(0.1f); });
    EXPECT_TRUE(device.IsValid(clip));
  }
  // The device is still alive here, so the clip can only have gone because the cache destroyed it.
  EXPECT_FALSE(device.IsValid(clip));
  EXPECT_EQ(device.Stats().clips, 0);
}

}  // namespace
}  // namespace mud::audio
