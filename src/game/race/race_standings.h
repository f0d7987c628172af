// The order of the cars in a race, and the one rule that ranks them: a car that has finished is ahead of
// every car still racing, finishers in the order they crossed the line; among the others the car that has
// passed more gates is ahead, and between cars with as many gates the one farther along the track. Where
// each car is comes from RaceProgress (the player's gates and distance along the track guide, each rival's
// distance and farthest point), and the finishes from the race controller's record. Feeds
// the HUD's place and the results; decides no outcome. Depends on the engine core, the track guide and
// the race's progress and controller, all reached through the race context.
#pragma once
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "game/race/race_context.h"
#include "game/race/race_progress.h"
#include "game/race/track_guide.h"

namespace game {

// Where one car stands in the race.
struct RacerPlace {
  int gatesPassed = 0;
  float alongM = 0.0f;   // along the track guide
  int finishOrder = -1;  // 0 for the first car over the line, 1 for the next...; -1 while still racing
};

// Whether `a` is ahead of `b` by the ranking rule.
bool IsAhead(const RacerPlace& a, const RacerPlace& b);
// The racers' indices from first to last; racers standing equal keep their order.
std::vector<size_t> RankRacers(std::span<const RacerPlace> racers);

class RaceStandings : public mud::Component {
public:
  explicit RaceStandings(RaceContext& race) : race_(race) {}
  std::string_view TypeName() const override { return "RaceStandings"; }

  // The names over the rivals' cars, as the race names them: one per rival of the race progress, in its order.
  std::vector<mud::Ref<mud::ui::Text>> nameTags;

  struct Standing {
    bool isPlayer = false;
    std::string name;  // the rival's name; empty for the player
    RacerPlace place;
  };
  // The cars in the race (the player and the rivals on the track), first to last, as of this frame.
  const std::vector<Standing>& order() const { return order_; }
  // The player's place in order(), from 1; 0 before the first frame.
  int PlayerPosition() const;
  // The order the frame the race ended, kept for the results: worked out now if this frame's has not been.
  const std::vector<Standing>& FinalOrder();
  bool hasFinalOrder() const { return frozen_; }

protected:
  void Update() override;

private:
  void Refresh();

  RaceContext& race_;

  std::vector<Standing> order_;
  bool frozen_ = false;
};

}  // namespace game
