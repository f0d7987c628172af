// The house-ad profile reader on any bytes: a profile is taken whole or refused whole, naming a field, and
// a taken one keeps every limit that stops an ad from freezing the game.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "packages/ads/house_ad_profile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mud::Log::SetQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  mud::ads::HouseAdProfile profile;
  profile.videoSeconds = 9;  // a marker: a refused text leaves the profile as it was
  std::string error;
  if (!mud::ads::ParseHouseAdProfile(text, profile, error)) {
    if (error.empty() || error.size() > 4096) std::abort();
    if (profile.videoSeconds != 9) std::abort();
    return 0;
  }
  if (!error.empty()) std::abort();
  const auto in = [](double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; };
  if (!in(profile.fillRate, 0, 1)) std::abort();
  if (!in(profile.minLoadSeconds, 0, mud::ads::kMaxLoadSecondsLimit)) std::abort();
  if (!in(profile.maxLoadSeconds, profile.minLoadSeconds, mud::ads::kMaxLoadSecondsLimit)) std::abort();
  if (!(profile.videoSeconds > 0) || !in(profile.videoSeconds, 0, mud::ads::kMaxVideoSeconds)) std::abort();
  if (!in(profile.closeDelaySeconds, 0, mud::ads::kMaxCloseDelaySeconds)) std::abort();
  if (!(profile.rewardAmount > 0) || !std::isfinite(profile.rewardAmount)) std::abort();
  if (profile.failureMessage.empty() || profile.failureMessage.find('\n') != std::string::npos) std::abort();
  return 0;
}
