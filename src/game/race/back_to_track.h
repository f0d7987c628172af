// "Back to the track", the second way out of trouble beside the reset: puts the player's car down at rest
// on the track's centre line, facing along it, at the nearest point behind where the car is (at the last
// gate passed when it is too far off to tell), a step further back while another car stands there or is
// about to come through (a rival arriving from behind would run into a car at rest). It
// costs the time of starting again from rest, never the race. Allowed while the race runs or is paused
// (a paused race resumes); refused before the start and once the race is decided. Reaches the car through
// the vehicle controller interface only.
#pragma once
#include <vector>

#include "engine/core/engine.h"
#include "game/race/race_context.h"
#include "game/race/race_progress.h"

namespace game {

class BackToTrack : public mud::Component {
public:
  // Where the car is along the track, and the gates passed, is the race context's progress.
  explicit BackToTrack(RaceContext& race) : race_(race) {}
  std::string_view TypeName() const override { return "BackToTrack"; }
  void ListOperations(mud::OperationList& ops) override;

  std::vector<mud::ObjectRef> others;  // cars to keep clear of (the opponents)

  // The pause panel's button, the back-to-track key and automation all come here.
  void BackToTrackButton();

  int timesUsed() const { return timesUsed_; }
  const TrackPlacement& lastPlacement() const { return last_; }

  // How far ahead the other cars' paths are kept clear: long enough for a car at rest to get going.
  static constexpr float kComingSeconds = 2.0f;
  static constexpr float kComingStepSeconds = 0.25f;  // a car's places this far apart overlap at race speeds

protected:
  // Follows each other car's velocity over the last frame (kept while the race is paused).
  void Update() override;

private:
  struct Seen {
    glm::vec2 positionM{0.0f};
    glm::vec2 velocityMps{0.0f};
    bool known = false;
  };
  RaceContext& race_;
  int timesUsed_ = 0;
  TrackPlacement last_;
  std::vector<Seen> seen_;  // one per entry of `others`
};

}  // namespace game
