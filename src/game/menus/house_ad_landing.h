// Where the house ads lead: HouseAdLinks (what a card may offer and where its call to action goes) and
// Home's HouseAdLanding (the mode screen at the card's level, or the garage at its car). The links live in
// the surviving scene, so a link pressed on a race's results outlives it: the race leaves for "Home" (no ad, no
// design event) and the landing takes the player on once Home is up. A race under way offers no such link. Reads the store; reaches the race controller
// through the race context and Home's screens; knows nothing of how the ads are drawn.
#pragma once
#include <optional>

#include <string>

#include "engine/core/engine.h"
#include "game/menus/home_screens.h"
#include "game/menus/level_pages.h"
#include "packages/ads/house_ad_card.h"
#include "packages/ads/house_ad_client.h"

namespace game {

class HouseAdLinks : public mud::Component {
public:
  std::string_view TypeName() const override { return "HouseAdLinks"; }
  static constexpr const char* kObjectName = "HouseAdLinks";

  // Adds the links to the engine's surviving scene.
  static HouseAdLinks* Create(mud::Engine& engine);
  // The live links, or null (a test or tool without them).
  static HouseAdLinks* Of(mud::Engine& engine);

  // Whether the card may be shown now. Level and car cards are not while a race is under way, from its start
  // to its result (only tips are).
  bool Offers(const mud::ads::HouseAdCard& card) const;
  // The card's call to action was pressed: lead the player there, now in "Home", or once Home is up (a race
  // won, lost or being left goes to it; one under way is never left by a card).
  void Open(const mud::ads::HouseAdCard& card);
  // The destination waiting for Home, handed over once.
  std::optional<mud::ads::HouseAdCard> TakePending();
  bool hasPending() const { return pending_.has_value(); }

private:
  std::optional<mud::ads::HouseAdCard> pending_;
};

// Makes the links in the surviving scene and returns the house-ad client's card rules bound to them.
mud::ads::HouseAdClient::CardRules LinkHouseAds(mud::Engine& engine);

// Where a house ad's call to action lands in Home: the mode screen with free ride chosen and the focus on
// the level's button, or the garage showing the car. Whatever screen, notice or panel switch was under way
// gives way. Takes over a destination a race left for Home (HouseAdLinks) once Home is up, and the level
// list a replay watched from it goes back to (the store's kReturnToLevelList: a mode's list, the CUSTOM
// page or the DAILY entry). As Home comes up it drops a replay asked for by a load that never took place.
class HouseAdLanding : public mud::Component {
public:
  std::string_view TypeName() const override { return "HouseAdLanding"; }
  static constexpr const char* kObjectName = "HouseAdLanding";
  HomePanels panels;

  // The landing of this Home scene, or null.
  static HouseAdLanding* In(const mud::Scene& scene);
  void Open(const mud::ads::HouseAdCard& card);
  // Where on the mode screen a list is: a mode, and in it the list's tile of a level, the CUSTOM page's row
  // of a player's own level, or the DAILY entry.
  struct ListPlace {
    int mode = 0;
    LevelPages::Page page = LevelPages::Page::Levels;
    int level = 0;         // Levels: the tile's level
    std::string customId;  // Custom: the level's id
  };
  // "MODE PLACE" as the replay viewer leaves it (PLACE: a level number, "custom:" + an id, or "daily").
  static std::optional<ListPlace> ParseListPlace(std::string_view text);
  // The mode screen on `mode`'s list with the focus on `level`'s button (a mode the player has not opened
  // leaves the screen as its own first showing chooses).
  void OpenLevelList(int mode, int level);
  // The same for any list: the mode's tab and page, with the focus on the place's own button (the tile, the
  // row, the DAILY entry's RACE IT).
  void OpenList(const ListPlace& place);

protected:
  void Start() override;
  void Update() override;

private:
  void ClearTheWay();
  void ChooseList(const ListPlace& place);
  // A level list to open once the mode screen's own first showing (which chooses free ride) is over.
  std::optional<ListPlace> pendingList_;
};

}  // namespace game
