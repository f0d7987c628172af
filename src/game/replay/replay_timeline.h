// A replay laid out for watching: after each physics step of its re-run, where every car was (the player's
// car with its wheels), and what the HUD showed (race time, speed, place in the field, gates passed); the
// steps at which gates were passed and at which recorded frames ended. The viewer plays, seeks and steps
// through it; it never simulates. Plain data; must not depend on engine objects.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/race/best_run.h"

namespace game::replay {

struct TimelineSample {
  uint32_t raceSteps = 0;  // the race clock
  float speedKmh = 0;      // the player's
  int place = 0;           // in the field, from 1; 0 outside a race against rivals
  int gatesPassed = 0;
  bool started = false, decided = false;
};

class ReplayTimeline {
public:
  // The cars by the names of their objects in the race scene ("Car2", "Opponent1"): the player's first.
  std::vector<std::string> cars;
  int racers = 1;  // in the standings, the player included
  int gates = 0;   // on the level, the finish included
  // Filled one step at a time: the state after `Steps()` steps.
  void Add(const TimelineSample& sample, const std::vector<GhostPose>& carPoses, const std::array<GhostPose, 4>& wheelsLocal);
  // Marks the end of a recorded frame (the viewer's "step one frame").
  void EndFrame();

  uint32_t Steps() const { return samples_.empty() ? 0 : static_cast<uint32_t>(samples_.size() - 1); }
  bool Empty() const { return samples_.empty(); }
  // At a step (clamped to the timeline), the sample itself; poses blend the two steps either side.
  const TimelineSample& SampleAt(double step) const;
  GhostPose CarAt(size_t car, double step) const;
  GhostPose WheelAt(int wheel, double step) const;
  // The first step at which the race clock reads `raceSteps` (the last step when it never does).
  double StepAtRaceSteps(uint32_t raceSteps) const;
  // The step at which gate `n` (from 1) was passed, or -1 when it never was.
  double GateStep(int n) const;
  const std::vector<uint32_t>& gateSteps() const { return gateSteps_; }
  // The end of the next recorded frame after `step` that moved the race on, or the last step.
  double NextFrameAfter(double step) const;
  // The end of the last such frame before `step`, or 0.
  double FrameBefore(double step) const;

private:
  size_t Index(double step) const;
  std::vector<TimelineSample> samples_;
  std::vector<GhostPose> poses_;                   // samples × cars
  std::vector<std::array<GhostPose, 4>> wheels_;  // samples
  std::vector<uint32_t> gateSteps_;
  std::vector<uint32_t> frameEnds_;
};

}  // namespace game::replay
