// How the offline house-ad client behaves: the share of requests it fills, how long a load takes, the
// message a failed load carries, how long the rewarded clip runs and what it pays, how long an
// interstitial keeps its close button back, and how much play must pass after an interstitial before the
// next one fills. `--ads FILE.json` reads one; `--ads none` never fills.
// Plain data and a JSON reader that names the field it refuses. Depends on engine/core and engine/data
// (the safe file and JSON readers).
#pragma once
#include <string>
#include <string_view>

namespace mud::ads {

struct HouseAdProfile {
  double fillRate = 1.0;             // 0..1: the share of loads that succeed
  double minLoadSeconds = 0.3;       // each load takes a draw from [min, max] seconds of the game's real clock
  double maxLoadSeconds = 1.2;
  std::string failureMessage = "No fill: no house ad matches this request";
  double videoSeconds = 15.0;        // the rewarded clip's length
  double closeDelaySeconds = 3.0;    // an interstitial's close button appears this long after it opens
  std::string rewardType = "coins";  // what a clip watched to its end pays
  double rewardAmount = 1.0;
  // After an interstitial has been shown, the next interstitial's load completes only once this many
  // seconds of play (the game's clock with no full-screen ad up) have passed: until then it is not ready,
  // as a network holds back its fill to cap how often a player sees one.
  double interstitialPacingSeconds = 180.0;

  // Everything fills, each load within 2 s, the close button within 5 s, the clip at most 30 s, and at
  // most one interstitial per three minutes of play.
  static HouseAdProfile Default() { return {}; }
  // Every load fails, with a message saying why; the game must carry on without ads.
  static HouseAdProfile NeverFills();
};

// Limits a profile must keep, so a typo cannot freeze the game behind an ad.
inline constexpr double kMaxLoadSecondsLimit = 60.0;
inline constexpr double kMaxVideoSeconds = 120.0;
inline constexpr double kMaxCloseDelaySeconds = 60.0;
inline constexpr double kMaxInterstitialPacingSeconds = 3600.0;

// Reads a profile from JSON text. Fields left out keep the defaults; `loadLatencySeconds` is a number or
// [min, max]. On a bad value or an unknown field returns false and says which field and why.
bool ParseHouseAdProfile(std::string_view jsonText, HouseAdProfile& profile, std::string& error);
// The same from a file; the error names the file.
bool LoadHouseAdProfile(const std::string& path, HouseAdProfile& profile, std::string& error);

}  // namespace mud::ads
