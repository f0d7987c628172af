#include "scenes/house_ad_links.h"

#include <algorithm>
#include <utility>

#include "engine/core/log.h"
#include "game/race/game_manager.h"
#include "game/keys/prefs.h"
#include "game/keys/scene_names.h"
#include "game/keys/store_keys.h"
#include "scenes/home_parts.h"

namespace scenes {

using mud::ads::HouseAdCard;

HouseAdLinks* HouseAdLinks::Create(mud::Engine& engine) {
  return engine.survivingScene().CreateObject(kObjectName)->AddComponent<HouseAdLinks>();
}

HouseAdLinks* HouseAdLinks::Of(mud::Engine& engine) {
  mud::Object* o = engine.survivingScene().Find(kObjectName);
  return o ? o->GetComponent<HouseAdLinks>() : nullptr;
}

bool HouseAdLinks::Offers(const HouseAdCard& card) const {
  switch (card.kind) {
    case HouseAdCard::Kind::Level: {
      if (card.number < 1 || card.number > game::scene_names::kNumberOfLevels) return false;
      // The first level of free ride is open before the list has ever written its count.
      const int open = std::max(1, game::Prefs::GetInt(engine(), game::keys::kUnlockedSingleLevel));
      return card.number <= open;
    }
    case HouseAdCard::Kind::Car: {
      const int index = card.number - 1;
      // The first car is every player's; the others are owned once their key is set, as the garage shows it.
      if (index <= 0) return false;
      return game::Prefs::GetInt(engine(), game::keys::CarOwnedKey(index)) == 0;
    }
    case HouseAdCard::Kind::Tip: return true;
  }
  return false;
}

void HouseAdLinks::Open(const HouseAdCard& card) {
  if (card.kind == HouseAdCard::Kind::Tip) return;
  mud::Log::Line("house ad: " + card.badge + " " + card.title + " opened");
  const mud::Scene* active = engine().activeScene();
  if (active && active->name() == game::scene_names::kHome) {
    if (home::HouseAdLanding* landing = home::HouseAdLanding::In(*active)) {
      // A level load under way (the list's button) gives way: the player asked for this instead.
      if (engine().IsLoading()) engine().CancelPendingLoads();
      landing->Open(card);
      return;
    }
  }
  // Elsewhere the player goes through "Home": a race leaves for it, as its Home button would.
  pending_ = card;
  if (game::GameManager* race = game::RaceContext::ControllerOf(engine())) race->LeaveForMenu();
}

std::optional<HouseAdCard> HouseAdLinks::TakePending() { return std::exchange(pending_, std::nullopt); }

mud::ads::HouseAdClient::CardRules LinkHouseAds(mud::Engine& engine) {
  const mud::Ref<HouseAdLinks> links(HouseAdLinks::Create(engine));
  mud::ads::HouseAdClient::CardRules rules;
  rules.offers = [links](const HouseAdCard& card) {
    const HouseAdLinks* l = links.Get();
    return !l || l->Offers(card);
  };
  rules.open = [links](const HouseAdCard& card) {
    if (HouseAdLinks* l = links.Get()) l->Open(card);
  };
  return rules;
}

}  // namespace scenes
