/*
 * Hands the race to the `look` callback on each physics step.
 */
#include "game/replay/step_probe.h"

namespace game::replay {

void StepProbe::FixedUpdate() {
  // The count already includes the running step: with stepBase 100, a count of 101 is step 0.
  if (look) look(engine(), scene(), static_cast<uint32_t>(engine().fixedStepCount() - stepBase - 1));
}

}  // namespace game::replay
