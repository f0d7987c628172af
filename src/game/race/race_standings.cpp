#include "game/race/race_standings.h"

#include <algorithm>
#include <numeric>

#include "game/race/game_manager.h"

namespace game {

bool IsAhead(const RacerPlace& a, const RacerPlace& b) {
  const bool aHome = a.finishOrder >= 0, bHome = b.finishOrder >= 0;
  if (aHome != bHome) return aHome;
  if (aHome) return a.finishOrder < b.finishOrder;
  // A car stranded off the route may project far along it; the gates it has passed say where it really is.
  if (a.gatesPassed != b.gatesPassed) return a.gatesPassed > b.gatesPassed;
  return a.alongM > b.alongM;
}

std::vector<size_t> RankRacers(std::span<const RacerPlace> racers) {
  std::vector<size_t> order(racers.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&racers](size_t a, size_t b) { return IsAhead(racers[a], racers[b]); });
  return order;
}

int RaceStandings::PlayerPosition() const {
  for (size_t i = 0; i < order_.size(); ++i)
    if (order_[i].isPlayer) return static_cast<int>(i) + 1;
  return 0;
}

const std::vector<RaceStandings::Standing>& RaceStandings::FinalOrder() {
  if (!frozen_) {
    Refresh();
    frozen_ = true;
  }
  return order_;
}

void RaceStandings::Update() {
  if (frozen_) return;
  Refresh();
  const GameManager& gm = race_.controller();
  // The results show the field as it stood when the race ended.
  if (gm.isLevelCompleted || gm.isLevelFailed) frozen_ = true;
}

void RaceStandings::Refresh() {
  const GameManager* gm = &race_.controller();
  const RaceProgress* player = &race_.progress();
  const TrackGuide* guide = race_.guide.get();
  if (!guide || !guide->Valid()) return;
  const std::vector<TrackGate>& gates = guide->gates();
  const std::vector<mud::ObjectRef>& rivals = player->rivals;
  const std::vector<RaceProgress::RivalPlace>& along = player->rivalPlaces();

  std::vector<Standing> field;
  std::vector<RacerPlace> places;
  Standing you;
  you.isPlayer = true;
  you.place = {player->gatesPassed(), player->playerAtM(), gm->isLevelCompleted ? 0 : -1};
  field.push_back(you);
  for (size_t i = 0; i < rivals.size(); ++i) {
    const mud::Object* car = rivals[i].Get();
    if (!car || !car->activeInHierarchy() || i >= along.size() || !along[i].tracking) continue;
    const RaceProgress::RivalPlace& t = along[i];
    Standing rival;
    const mud::ui::Text* tag = i < nameTags.size() ? nameTags[i].Get() : nullptr;
    if (tag && !tag->text.empty()) rival.name = tag->text;
    else rival.name = car->name();
    // A rival's gates are those its farthest point has gone by: a respawn a little way back keeps them.
    for (const TrackGate& g : gates) rival.place.gatesPassed += !g.finish && g.atM <= t.farthestM ? 1 : 0;
    rival.place.alongM = t.atM;
    // The player is first over the line whenever the level is completed (a rival there before fails it).
    for (size_t k = 0; k < gm->rivalsFinished.size(); ++k)
      if (gm->rivalsFinished[k].Get() == car) {
        rival.place.finishOrder = static_cast<int>(k) + 1;
        rival.place.gatesPassed = static_cast<int>(gates.size());
      }
    field.push_back(rival);
  }
  for (const Standing& s : field) places.push_back(s.place);
  order_.clear();
  for (size_t i : RankRacers(places)) order_.push_back(field[i]);
}

}  // namespace game
