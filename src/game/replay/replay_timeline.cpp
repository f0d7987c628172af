/*
 * Stores one sample, one pose per car and four wheel poses for each step, in arrays that grow
 * together in Add, and answers questions about fractional steps by blending the two neighbours.
 * Sample 0 is the state before the first step, which is why Steps() is one less than the sample
 * count. The `cars` list must be complete before the first Add and stay unchanged, since its size
 * is the stride into the flat pose array. The lookups by race clock and by frame end are binary
 * searches and need their arrays in rising order.
 */
#include "game/replay/replay_timeline.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

namespace game::replay {

namespace {

GhostPose Blend(const GhostPose& a, const GhostPose& b, float t) {
  if (t <= 0.0f) return a;  // on a step, exactly the state after it
  GhostPose p;
  p.positionM = a.positionM + (b.positionM - a.positionM) * t;
  p.rotation = glm::slerp(a.rotation, b.rotation, t);
  return p;
}

}  // namespace

void ReplayTimeline::Add(const TimelineSample& sample, const std::vector<GhostPose>& carPoses,
                         const std::array<GhostPose, 4>& wheelsLocal) {
  // A gate passed since the last step is marked where it happened (a car put back may pass several at once).
  const int before = samples_.empty() ? 0 : samples_.back().gatesPassed;
  // The size before the push is this sample's own step. A jump from 1 to 3 gates adds the same
  // step twice, so gate n stays at index n - 1.
  for (int g = before; g < sample.gatesPassed; ++g) gateSteps_.push_back(static_cast<uint32_t>(samples_.size()));
  samples_.push_back(sample);
  // Missing poses are padded and extra ones ignored, so each step adds exactly cars.size()
  // entries.
  for (size_t c = 0; c < cars.size(); ++c) poses_.push_back(c < carPoses.size() ? carPoses[c] : GhostPose{});
  wheels_.push_back(wheelsLocal);
}

void ReplayTimeline::EndFrame() {
  const uint32_t at = Steps();
  // A frame that added no step is skipped, which keeps the ends strictly rising.
  if (!samples_.empty() && (frameEnds_.empty() || frameEnds_.back() < at)) frameEnds_.push_back(at);
}

size_t ReplayTimeline::Index(double step) const {
  // Written as a negation so that NaN, like a negative step, also lands on 0.
  if (samples_.empty() || !(step > 0.0)) return 0;
  return std::min(static_cast<size_t>(step), samples_.size() - 1);
}

const TimelineSample& ReplayTimeline::SampleAt(double step) const {
  static const TimelineSample kNone;
  return samples_.empty() ? kNone : samples_[Index(step)];
}

GhostPose ReplayTimeline::CarAt(size_t car, double step) const {
  if (samples_.empty() || car >= cars.size()) return {};
  const size_t i = Index(step);
  const size_t j = std::min(i + 1, samples_.size() - 1);
  // Step 4.25 blends samples 4 and 5 with t = 0.25; at the end both indices are the last sample,
  // so t no longer matters.
  const float t = static_cast<float>(std::clamp(step - static_cast<double>(i), 0.0, 1.0));
  return Blend(poses_[i * cars.size() + car], poses_[j * cars.size() + car], t);
}

GhostPose ReplayTimeline::WheelAt(int wheel, double step) const {
  if (samples_.empty() || wheel < 0 || wheel > 3) return {};
  const size_t i = Index(step);
  const size_t j = std::min(i + 1, samples_.size() - 1);
  const float t = static_cast<float>(std::clamp(step - static_cast<double>(i), 0.0, 1.0));
  return Blend(wheels_[i][static_cast<size_t>(wheel)], wheels_[j][static_cast<size_t>(wheel)], t);
}

double ReplayTimeline::StepAtRaceSteps(uint32_t raceSteps) const {
  // The race clock never goes back, so the first sample at or past it is found by halving.
  const auto it = std::lower_bound(samples_.begin(), samples_.end(), raceSteps,
                                   [](const TimelineSample& s, uint32_t r) { return s.raceSteps < r; });
  return it == samples_.end() ? Steps() : static_cast<double>(it - samples_.begin());
}

double ReplayTimeline::GateStep(int n) const {
  return n >= 1 && n <= static_cast<int>(gateSteps_.size()) ? gateSteps_[static_cast<size_t>(n - 1)] : -1.0;
}

double ReplayTimeline::NextFrameAfter(double step) const {
  // Strictly after: with frame ends 2, 4 and 6, step 4 gives 6. FrameBefore is strict the other
  // way and gives 2.
  const auto it = std::upper_bound(frameEnds_.begin(), frameEnds_.end(), step,
                                   [](double s, uint32_t end) { return s < static_cast<double>(end); });
  return it == frameEnds_.end() ? Steps() : *it;
}

double ReplayTimeline::FrameBefore(double step) const {
  const auto it = std::lower_bound(frameEnds_.begin(), frameEnds_.end(), step,
                                   [](uint32_t end, double s) { return static_cast<double>(end) < s; });
  return it == frameEnds_.begin() ? 0.0 : *(it - 1);
}

}  // namespace game::replay
