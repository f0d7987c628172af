// The two floating-notice prefabs ("Prefab/PopUptextparent" over the car, "Prefab/PopUptextparentTime"
// for time bonuses): canvas-space texts with an animation player and a FloatingText on their root.
// Scene builders of race levels call RegisterNoticePrefabs once per engine; no game rules here.
#pragma once

namespace mud {
class Engine;
}

namespace game {

// How long each notice stays on screen: its animation clip, after which it removes itself.
inline constexpr float kPointNoticeSeconds = 1.6f;
inline constexpr float kTimeNoticeSeconds = 2.0f;

// Registers both prefabs with the engine's resources (registering again replaces them).
void RegisterNoticePrefabs(mud::Engine& engine);

}  // namespace game
