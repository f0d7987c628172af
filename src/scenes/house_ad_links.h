// Where the house ads lead and what they may offer. A level card is offered only for a level open in free
// ride and its "RACE IT" leads to the mode screen at that level; a car card only for a car the player does
// not own, and its "SEE IT" leads to the garage at that car; tips always show and lead nowhere. A component
// of the surviving scene, so a link pressed in a race outlives it: the race leaves for "Home" (no ad, no
// design event) and Home's landing takes the player on once it is up. Reads the store; reaches the race
// controller and Home's landing (HouseAdLanding, home_parts.h); knows nothing of how the ads are drawn.
#pragma once
#include <optional>

#include "engine/core/engine.h"
#include "packages/ads/house_ad_card.h"
#include "packages/ads/house_ad_client.h"

namespace scenes {

class HouseAdLinks : public mud::Component {
public:
  std::string_view TypeName() const override { return "HouseAdLinks"; }
  static constexpr const char* kObjectName = "HouseAdLinks";

  // Adds the links to the engine's surviving scene.
  static HouseAdLinks* Create(mud::Engine& engine);
  // The live links, or null (a test or tool without them).
  static HouseAdLinks* Of(mud::Engine& engine);

  // Whether the card may be shown now.
  bool Offers(const mud::ads::HouseAdCard& card) const;
  // The card's call to action was pressed: lead the player there, now in "Home", or once Home is up.
  void Open(const mud::ads::HouseAdCard& card);
  // The destination waiting for Home, handed over once.
  std::optional<mud::ads::HouseAdCard> TakePending();
  bool hasPending() const { return pending_.has_value(); }

private:
  std::optional<mud::ads::HouseAdCard> pending_;
};

// Makes the links in the surviving scene and returns the house-ad client's card rules bound to them.
mud::ads::HouseAdClient::CardRules LinkHouseAds(mud::Engine& engine);

}  // namespace scenes
