// What a race's state is, for telling two runs of it apart: a hash of every car's pose and motion and of the
// race controller's state, and the player's car as a keyframe. The replay recorder takes both and a re-run takes
// them again at the same points. The camera and everything drawn stay out, so a change to what the player only
// sees never reads as a different race. Reads the race scene; changes nothing.
#pragma once
#include <cstdint>

#include "engine/core/engine.h"
#include "game/replay/replay_file.h"

namespace game {
class GameManager;
class PlayerRun;
class RaceProgress;
}  // namespace game

namespace game::replay {

// Every car of the scene in creation order (the player's cars, then the rivals), shown or not, and the race
// controller's flags, clock and nitro bar, and the time scale. Floats go in bit for bit.
uint64_t RaceStateHash(const mud::Engine& engine, const mud::Scene& scene, const GameManager& gm);

// The player's car and the race at `step` (see Keyframe); `run` and `progress` may be null.
Keyframe TakeKeyframe(uint32_t step, const mud::Engine& engine, const mud::Scene& scene, const GameManager& gm,
                      const PlayerRun* run, const RaceProgress* progress);

}  // namespace game::replay
