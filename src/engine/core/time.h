// Frame and game time: one global time scale, scaled and unscaled clocks, the fixed physics step, and a
// hold that stops the game's clock without touching the time scale (a full-screen ad over the game).
// Pure bookkeeping; the engine's frame loop advances it.
#pragma once
#include <cstdint>

namespace mud {

class Time {
public:
  static constexpr double kFixedDeltaSeconds = 1.0 / 120.0;
  // One frame never counts for more than this, so a stall cannot make clocks jump (a hitch of 5 s is one third).
  static constexpr double kMaxFrameSeconds = 1.0 / 3.0;
  static constexpr int kMaxFixedStepsPerFrame = 8;

  float timeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }
  // While held no scaled time passes, whatever the time scale: no physics steps, delayed calls or scaled
  // waits come due, and the game's own clocks stand still. The time scale keeps its value, so whoever
  // saved or set it meanwhile finds it as they left it when the hold ends. Unscaled time runs on.
  void SetHeld(bool held) { held_ = held; }
  bool held() const { return held_; }
  // Whether this frame began held (what its scaled time was made from), whatever the hold is set to since.
  bool frameHeld() const { return frameHeld_; }

  // Inside a fixed step these read the fixed step, as physics-rate rules expect.
  double deltaTime() const { return inFixedStep_ ? kFixedDeltaSeconds * timeScale_ : deltaTime_; }
  double unscaledDeltaTime() const { return unscaledDeltaTime_; }
  double fixedDeltaTime() const { return kFixedDeltaSeconds; }
  double time() const { return time_; }                  // scaled seconds since start
  double unscaledTime() const { return unscaledTime_; }  // real (or virtual) seconds since start
  uint64_t frameCount() const { return frameCount_; }
  bool inFixedStep() const { return inFixedStep_; }

  // Engine use only.
  void BeginFrame(double realDeltaSeconds) {
    if (realDeltaSeconds < 0) realDeltaSeconds = 0;
    if (realDeltaSeconds > kMaxFrameSeconds) realDeltaSeconds = kMaxFrameSeconds;
    ++frameCount_;
    unscaledDeltaTime_ = realDeltaSeconds;
    frameHeld_ = held_;
    deltaTime_ = held_ ? 0.0 : realDeltaSeconds * timeScale_;
    unscaledTime_ += unscaledDeltaTime_;
    time_ += deltaTime_;
  }
  void SetInFixedStep(bool inStep) { inFixedStep_ = inStep; }
  // Puts both clocks and the scale where a recorded run found them, so due times fall in the same frames.
  void Restore(double scaledSeconds, double unscaledSeconds, float scale) {
    time_ = scaledSeconds;
    unscaledTime_ = unscaledSeconds;
    SetTimeScale(scale);
  }

private:
  float timeScale_ = 1.0f;
  double deltaTime_ = 0, unscaledDeltaTime_ = 0, time_ = 0, unscaledTime_ = 0;
  uint64_t frameCount_ = 0;
  bool inFixedStep_ = false;
  bool held_ = false;
  bool frameHeld_ = false;
};

}  // namespace mud
