// The object tags the track triggers test, defined once here so no rule spells a tag by hand.
// The car tag "Player" marks the one car the gates, zones and the wrong-way check react to.
// Header-only; needs nothing beyond the standard library.
#pragma once
#include <string_view>

namespace game::tags {

inline constexpr std::string_view kPlayer = "Player";                         // the player's car (solid)
inline constexpr std::string_view kStartPoint = "StartPoint";                 // start gate: trigger, one child marker
inline constexpr std::string_view kCheckPoint = "CheckPoint";                 // checkpoint gate with CheckPointsInfo
inline constexpr std::string_view kWrongWayCheckpoint = "wrongwaycheckpoint";  // forward axis = direction of travel
inline constexpr std::string_view kFinish = "Finish";                         // finish line: trigger
inline constexpr std::string_view kFailed = "Failed";                         // failure zone: trigger or solid
inline constexpr std::string_view kStunt = "Stunt";                           // stunt zone: trigger

// Solid things a car can knock into, for the knock's sparks and dust; the track rules ignore them.
inline constexpr std::string_view kOpponent = "Opponent";  // a computer-driven rival
inline constexpr std::string_view kProp = "Prop";          // a tree, rock, cactus or post beside the track

}  // namespace game::tags
