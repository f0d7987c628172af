// A re-run's look at its race step by step: a component made last in the re-run's race scene, so its part of
// each physics step comes after every other component's; it hands the race as the steps before left it to a
// callback, with the number of those steps (the viewer's timeline samples the cars there). Reads nothing
// itself and changes nothing; depends on the engine core only.
#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/engine.h"

namespace game::replay {

class StepProbe : public mud::Component {
public:
  std::string_view TypeName() const override { return "ReplayStepProbe"; }

  using Look = std::function<void(const mud::Engine& engine, const mud::Scene& race, uint32_t step)>;
  Look look;
  // The engine's step count when the re-run's race went live: its first step is step 0.
  uint64_t stepBase = 0;

protected:
  void FixedUpdate() override;
};

}  // namespace game::replay
