// Where each car is along the track, the one owner of it: the player's distance (followed frame to frame,
// so a route that passes close to itself keeps the right pass), the gates passed (a checkpoint closes its
// trigger when the player crosses it, the finish when the level completes), the next gate to make for and
// how long the car has been off the track; and each rival's distance and the farthest it has got, followed
// the same way (the standings rank the field from these). Shows "GATE n / N", floats the next-gate marker over that gate and shows the
// off-track sign after a few seconds off the track (the race screen's gateCountText, nextGateMarker and
// offTrackSign). Reads the race state through its race context; decides no rule.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "game/race/race_context.h"
#include "game/race/track_guide.h"

namespace game {

class RaceProgress : public mud::Component {
public:
  explicit RaceProgress(RaceContext& race) : race_(race) {}
  std::string_view TypeName() const override { return "RaceProgress"; }

  // The track is the race context's guide.
  std::vector<mud::ObjectRef> gateObjects;  // one per gate of the guide, in its order: the finish last
  std::vector<mud::ObjectRef> rivals;       // the opponents' cars, followed while they are shown
  float markerHeightM = 8.5f;               // the race screen's nextGateMarker floats this high over the gate

  // Off the track means this far beyond the driven strip's edge ...
  static constexpr float kOffTrackMarginM = 3.0f;
  // ... for this long (scaled seconds) before the sign shows.
  static constexpr float kOffTrackSeconds = 3.0f;
  // A gate this far behind the player counts as missed: the marker moves on to the next one.
  static constexpr float kMissedGateM = 20.0f;

  float playerAtM() const { return playerAtM_; }
  // Where a rival is along the track, one per entry of `rivals`; not yet tracking before it first shows.
  struct RivalPlace {
    float atM = 0.0f;
    float farthestM = 0.0f;  // a respawn a little way back keeps the gates it had passed
    bool tracking = false;
  };
  const std::vector<RivalPlace>& rivalPlaces() const { return rivalPlaces_; }
  float offTrackM() const { return offTrackM_; }  // from the centre line
  bool tracking() const { return tracking_; }
  int gatesPassed() const { return passed_; }
  int gateCount() const { return static_cast<int>(gateObjects.size()); }
  int nextGate() const { return next_; }  // index into the guide's gates, -1 when none is left
  bool offTrackShown() const { return offTrackShown_; }
  bool GateIsPassed(size_t index) const;
  // Along the track: the farthest gate the player has passed, or the grid when none yet.
  float LastGatePassedAtM() const;
  // The car was put somewhere else along the track (back on the track): follow it from there.
  void Relocate(float atM);

  static std::string GateCountText(int passed, int total);

protected:
  void Update() override;

private:
  bool GatePassed(size_t index, bool levelCompleted) const;
  void FollowRivals();
  void PlaceMarker(float dt);

  RaceContext& race_;

  float playerAtM_ = 0.0f;
  float offTrackM_ = 0.0f;
  float offTrackSeconds_ = 0.0f;
  bool tracking_ = false;
  bool offTrackShown_ = false;
  int passed_ = 0;
  int next_ = -1;
  float markerPhase_ = 0.0f;
  std::vector<RivalPlace> rivalPlaces_;
};

}  // namespace game
