// Every key the game keeps in the persistent store, and the values some of them hold, defined once here
// so no rule spells a key by hand. Each entry gives the value's type, what a missing key reads as (the
// store gives 0 or "") and what the value means. Header-only; needs nothing beyond the standard library.
// Packages that keep entries of their own in the store (consent answers, control settings) define theirs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/keys/level_ref.h"

namespace game::keys {

// ---- Progress ---------------------------------------------------------------------------------------------

// int; missing 0, which the menu turns into 1 the first time it shows. The highest open free-mode level:
// level N is open when N <= count. Completing the level equal to the count raises it by one; replays leave it.
inline constexpr std::string_view kUnlockedSingleLevel = "UnlockedSingleLevel";
// int; missing 0 (the menu writes 1 when multiplayer is first chosen). Same as above, multiplayer mode.
inline constexpr std::string_view kUnlockedMultiLevel = "UnlockedMultiLevel";
// int; missing 0 (the menu writes 1 when time trial is first chosen). Same as above, time-trial mode.
inline constexpr std::string_view kUnlockedTimeLevel = "UnlockedTimeLevel";
// int; missing 0 = locked. Completing a free-mode level whose number is a multiple of 5 writes 1. Exactly 1
// opens multiplayer mode; any other value counts as locked. Spelled "Unlock..." while the time-trial key is
// "Unlocked...": both spellings are the stored ones.
inline constexpr std::string_view kUnlockMultiPlayerMode = "UnlockMultiPlayerMode";
// int; missing 0 = locked. Completing a multiplayer level whose number is a multiple of 5 writes 1. Exactly
// 1 opens time-trial mode; any other value counts as locked.
inline constexpr std::string_view kUnlockedTimeTrialMode = "UnlockedTimeTrialMode";
// int; missing 0. The race writes 1 when it shows the rating prompt (after completing a level whose number is
// a multiple of 3) or when its rate button is pressed; the prompt never shows again.
inline constexpr std::string_view kRateUs = "RateUs";

// ---- Economy and garage -----------------------------------------------------------------------------------

// int; missing 0. The player's coins: every completed race adds its total; the menu shows them.
inline constexpr std::string_view kTotalEarning = "TotalEarning";
// int; missing 0. The total of the last finished race, written as it completes; 0 when it fails or the time
// runs out.
inline constexpr std::string_view kEarning = "Earning";
// int; missing 0. The chosen car counted from 1 (car index + 1), written by the menu before a race. A value
// that names no car of the level races car 1 and is left as it is.
inline constexpr std::string_view kSelectedVehicle = "SelectedVehicle";

// int; missing 0 = not owned. "car" + i: 1 = car i (counted from 0, in garage order) is owned. The menu
// writes 1 for the first car when it first shows and offers only owned cars. A negative index gives "car-1",
// which nothing writes.
inline std::string CarOwnedKey(int carIndex) { return "car" + std::to_string(carIndex); }
// int; missing 0. "car" + i + "adsShown": rewarded videos paid out towards car i. Nothing writes it yet: no
// car is unlocked by videos today.
inline std::string CarAdsShownKey(int carIndex) { return "car" + std::to_string(carIndex) + "adsShown"; }

// ---- Records ----------------------------------------------------------------------------------------------

// string; missing "" = no completed run yet. "BestRun" + mode + "Level" + level (both decimal): the fastest
// completed run of that level in that mode, as one text (finish time, car, the car and level versions and
// the recorded poses; see game/race/best_run.h), so one write replaces it whole. Written only by a faster
// completed run; failed and slower runs leave it alone.
inline std::string BestRunKey(int mode, int level) {
  return "BestRun" + std::to_string(mode) + "Level" + std::to_string(level);
}
// The same for a player's own level: "BestRun" + mode + "Custom:" + its id ("BestRun2Custom:my-track"), a
// name no built-in level's key can take.
inline std::string BestRunKey(int mode, const LevelRef& level) {
  return level.IsCustom() ? "BestRun" + std::to_string(mode) + "Custom:" + level.customId : BestRunKey(mode, level.number);
}
// The second board, of runs driven with a driving assist on: "BestRunAssisted" + the rest as above. Kept
// apart so that an assisted run never takes an unassisted best's place.
inline std::string BestRunKey(int mode, const LevelRef& level, bool assisted) {
  const std::string key = BestRunKey(mode, level);
  return assisted ? "BestRunAssisted" + key.substr(std::string_view("BestRun").size()) : key;
}

// ---- Replays watched from the level lists --------------------------------------------------------------------

// string; missing "" = none. A replay file the next race scene shows in its viewer instead of racing,
// written by a level list's replay button just before it loads the level; the race clears it as it is built,
// the list when the load does not begin, and Home as it comes up (a load that never took place).
inline constexpr std::string_view kWatchReplay = "WatchReplay";
// string; missing "" = none. "MODE PLACE" (the mode number, then where: a level number for its tile of the
// mode's list, "custom:" + a player's own level's id for its row of the CUSTOM page, or "daily" for the
// DAILY entry): the list Home opens at when the player closes a replay watched from it; Home clears it as
// it goes there.
inline constexpr std::string_view kReturnToLevelList = "ReturnToLevelList";

// ---- Race hand-over (written by the menus, read when the race scene starts) -------------------------------

// int; missing 0 (free mode). The game mode (the kMode* values below), written by the menu before a race. Any
// other value gives a race without clock and opponents that unlocks nothing.
inline constexpr std::string_view kMode = "Mode";
// int; missing 0. The chosen level number counted from 1, written by the menu before a race and by the
// race's Next button as it moves on.
inline constexpr std::string_view kLevel = "level";

inline constexpr int32_t kModeFree = 0;
inline constexpr int32_t kModeMultiPlayer = 1;
inline constexpr int32_t kModeTimeTrial = 2;

// ---- Settings and player ----------------------------------------------------------------------------------

// int; missing 0 = sound on. The race's sound button writes 1 for off and 0 for on; every reader treats any
// non-zero value as off.
inline constexpr std::string_view kSound = "sound";
// int; missing 0 = vibration on. The race's vibration button writes 1 for off and 0 for on; any non-zero
// value counts as off.
inline constexpr std::string_view kVibration = "vibration";
// string; missing "" = no quality level applied. The first start writes "High" and the settings panel the
// player's choice; the game applies one of the kQuality* values when it starts, any other string nothing.
inline constexpr std::string_view kQuality = "Quality";
// string; missing "" = no control scheme applied. The first start writes "TouchScreen" and the settings panel
// the player's choice; one of the kControls* values applies when the game starts, any other string nothing.
inline constexpr std::string_view kControls = "Controls";
// string; missing "". The name shown over the player's car in a race. Nothing in the game writes it yet.
inline constexpr std::string_view kPlayerName = "PlayerName";
// Where a stored name is shown (the main menu's greeting, the label over the player's car) it is cut to this
// many characters: the name field takes no more, but a store written elsewhere may hold any length.
inline constexpr size_t kPlayerNameShownCharacters = 20;
// int; missing 0. Meant to say a name was confirmed; nothing reads or writes it yet.
inline constexpr std::string_view kNameSet = "NameSet";

inline constexpr std::string_view kQualityLow = "Low";
inline constexpr std::string_view kQualityHigh = "High";
inline constexpr std::string_view kQualityUltra = "Ultra";
inline constexpr std::string_view kControlsSteering = "Steering";
inline constexpr std::string_view kControlsTouchScreen = "TouchScreen";

// ---- First start and boot ---------------------------------------------------------------------------------

// int; missing 0. The splash writes 1 with the first-start defaults ("Quality" = "High", "Controls" =
// "TouchScreen"), so they are written once.
inline constexpr std::string_view kFirstPlay = "FirstPlay";
// int; missing 0. Meant for the first-start terms dialog; nothing reads or writes it yet.
inline constexpr std::string_view kGDPRShown = "GDPRShown";

// The dialogue-hiding component reads a key named by its scene (its prefVariable field): exactly 1 hides it.
// Those keys are scene values and live with the scene builders, not here.

}  // namespace game::keys
