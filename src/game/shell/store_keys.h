// Every key the game keeps in the persistent store, and the values some of them hold, defined once here
// so no rule spells a key by hand. Each entry gives the value's type, what a missing key reads as (the
// store gives 0 or "") and what the value means. Header-only; needs nothing beyond the standard library.
// Packages that keep entries of their own in the store (consent answers, control settings) define theirs.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace game::keys {

// ---- Progress ---------------------------------------------------------------------------------------------

// int; missing 0, which the free-mode level list turns into 1 the first time it is shown.
// The number of the highest open free-mode level: level N is open when N <= count.
inline constexpr std::string_view kUnlockedSingleLevel = "UnlockedSingleLevel";
// int; missing 0 (set to 1 when the multiplayer level list is first shown). Same as above, multiplayer mode.
inline constexpr std::string_view kUnlockedMultiLevel = "UnlockedMultiLevel";
// int; missing 0 (set to 1 when the time-trial level list is first shown). Same as above, time-trial mode.
inline constexpr std::string_view kUnlockedTimeLevel = "UnlockedTimeLevel";
// int; missing 0 = locked. Exactly 1 = multiplayer mode open; any other value counts as locked.
// Spelled "Unlock..." while the time-trial key is "Unlocked...": both spellings are the stored ones.
inline constexpr std::string_view kUnlockMultiPlayerMode = "UnlockMultiPlayerMode";
// int; missing 0 = locked. Exactly 1 = time-trial mode open; any other value counts as locked.
inline constexpr std::string_view kUnlockedTimeTrialMode = "UnlockedTimeTrialMode";
// int; missing 0. 1 once the rating prompt was shown or the rating button pressed: never prompt again.
inline constexpr std::string_view kRateUs = "RateUs";

// ---- Economy and garage -----------------------------------------------------------------------------------

// int; missing 0. The player's coin total; never below 0 (a purchase it does not cover is refused).
inline constexpr std::string_view kTotalEarning = "TotalEarning";
// int; missing 0. The score of the last finished race: its total score when completed, 0 when failed.
inline constexpr std::string_view kEarning = "Earning";
// int; missing 0 = no car chosen (a race needs 1 or more). The chosen car counted from 1: car index + 1.
inline constexpr std::string_view kSelectedVehicle = "SelectedVehicle";

// int; missing 0 = not owned. "car" + i: 1 = car i (counted from 0, in garage order) owned; only 0 and 1
// are written. A negative index gives the never-written "car-1" that the garage reads for the first car.
inline std::string CarOwnedKey(int carIndex) { return "car" + std::to_string(carIndex); }
// int; missing 0. "car" + i + "adsShown": rewarded videos paid out towards car i; the car unlocks past 2.
inline std::string CarAdsShownKey(int carIndex) { return "car" + std::to_string(carIndex) + "adsShown"; }

// ---- Records ----------------------------------------------------------------------------------------------

// string; missing "" = no completed run yet. "BestRun" + mode + "Level" + level (both decimal): the fastest
// completed run of that level in that mode, as one text (finish time, car, the car and level versions and
// the recorded poses; see game/race/best_run.h), so one write replaces it whole. Written only by a faster
// completed run; failed and slower runs leave it alone.
inline std::string BestRunKey(int mode, int level) {
  return "BestRun" + std::to_string(mode) + "Level" + std::to_string(level);
}

// ---- Race hand-over (written by the menus, read when the race scene starts) -------------------------------

// int; missing 0 (free mode). The game mode; see the kMode* values below. Any other value gives a race
// without clock and opponents that unlocks nothing.
inline constexpr std::string_view kMode = "Mode";
// int; missing 0. The chosen level number counted from 1; written even when that level is locked.
inline constexpr std::string_view kLevel = "level";

inline constexpr int32_t kModeFree = 0;
inline constexpr int32_t kModeMultiPlayer = 1;
inline constexpr int32_t kModeTimeTrial = 2;

// ---- Settings and player ----------------------------------------------------------------------------------

// int; missing 0 = sound on. 1 = sound off; every reader treats any non-zero value as off.
inline constexpr std::string_view kSound = "sound";
// int; missing 0 = vibration on. 1 = vibration off; any non-zero value counts as off.
inline constexpr std::string_view kVibration = "vibration";
// string; missing "" = no quality level applied (the first start writes "High"). One of the kQuality* values;
// any other string applies nothing.
inline constexpr std::string_view kQuality = "Quality";
// string; missing "" = no control scheme applied (the first start writes "TouchScreen"). One of the
// kControls* values; any other string applies nothing.
inline constexpr std::string_view kControls = "Controls";
// string; missing "". The name the player entered; only a non-empty name is ever written.
inline constexpr std::string_view kPlayerName = "PlayerName";
// int; missing 0. 1 once a name was confirmed; while 0 the main menu opens the name dialog when created.
inline constexpr std::string_view kNameSet = "NameSet";

inline constexpr std::string_view kQualityLow = "Low";
inline constexpr std::string_view kQualityHigh = "High";
inline constexpr std::string_view kQualityUltra = "Ultra";
inline constexpr std::string_view kControlsSteering = "Steering";
inline constexpr std::string_view kControlsTouchScreen = "TouchScreen";

// ---- First start and boot ---------------------------------------------------------------------------------

// int; missing 0. 1 once the first-start defaults ("Quality" = "High", "Controls" = "TouchScreen") were written.
inline constexpr std::string_view kFirstPlay = "FirstPlay";
// int; missing 0. 1 from the moment the first-start terms dialog is put up (before the player closes it).
inline constexpr std::string_view kGDPRShown = "GDPRShown";

// The dialogue-hiding component reads a key named by its scene (its prefVariable field): exactly 1 hides it.
// Those keys are scene values and live with the scene builders, not here.

}  // namespace game::keys
