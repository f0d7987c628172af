// "Back to the track by itself", the driving assist for a player who cannot find the way back: a car that
// has shown the off-track sign for a couple of seconds, or that has gone nowhere for a few seconds with a
// pedal held (against a tree, nose down in a ditch) or lying on its side, is put back on the track as the
// back-to-track key would put it. It counts the race's physics steps, so every run of the same race recovers
// at the same step. Added by the race builder only when the assist is on; decides nothing else.
#pragma once
#include "engine/core/engine.h"
#include "game/race/race_context.h"

namespace game {

class BackToTrack;

class AutoRecover : public mud::Component {
public:
  explicit AutoRecover(RaceContext& race) : race_(race) {}
  std::string_view TypeName() const override { return "AutoRecover"; }

  mud::Ref<BackToTrack> backToTrack;  // does the putting back

  static constexpr float kOffTrackSeconds = 2.0f;  // once the off-track sign shows
  static constexpr float kStuckSeconds = 4.0f;
  static constexpr float kStuckSpeedMps = 1.0f;  // slower than a walk
  static constexpr float kPedalHeld = 0.1f;      // a pedal pressed at least this far is the player trying

  int recoveries() const { return recoveries_; }

protected:
  void FixedUpdate() override;

private:
  RaceContext& race_;
  float offTrackSeconds_ = 0.0f;
  float stuckSeconds_ = 0.0f;
  int recoveries_ = 0;
};

}  // namespace game
