// Where the house ads lead and what they may offer, in the real Home and race scenes: a level card only for
// a level open in free ride, a car card only for a car the player does not own; "RACE IT" lands on the mode
// screen with the level's button focused, "SEE IT" on the garage showing the car, whatever screen or panel
// switch was up; and a link pressed in a race leaves it for Home (no design event of the Home button) and
// lands there once Home is up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input_state.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/menus/car_selection_script.h"
#include "game/race/game_manager.h"
#include "packages/ads/house_ad_overlay.h"
#include "game/keys/store_keys.h"
#include "packages/touchcontrols/touch_controls.h"
#include "packages/vehicle/car_profile.h"
#include "scenes/house_ad_cards.h"
#include "game/menus/house_ad_landing.h"
#include "scenes/scene_catalogue.h"
#include "support/game_screens.h"

namespace scenes {
namespace {

using mud::ads::HouseAdCard;
using game::HouseAdLinks;


HouseAdCard Card(HouseAdCard::Kind kind, int number) {
  HouseAdCard card;
  card.kind = kind;
  card.number = number;
  card.title = "card";
  return card;
}
HouseAdCard Level(int n) { return Card(HouseAdCard::Kind::Level, n); }
HouseAdCard Car(int n) { return Card(HouseAdCard::Kind::Car, n); }

class HouseAdLinksTest : public testing::Test, protected mud::test::GameScreens {
protected:
  void SetUp() override {
    StartScreens({}, /*realFonts=*/false);
    links = HouseAdLinks::Create(engine);
  }

  std::string TextOf(const std::string& path) const {
    const mud::Object* o = engine.Find(path);
    const auto* text = o ? o->GetComponentInChildren<mud::ui::Text>() : nullptr;
    return text ? text->text : "(none)";
  }
  void EnterHome() {
    store->SetInt(game::keys::kNameSet, 1);
    ASSERT_TRUE(engine.LoadSceneImmediately("Home"));
    RunFor(0.2);
    ASSERT_TRUE(Shown("MainMenuPanel"));
  }
  std::string CarName(int number) const {
    const auto cars = mud::vehicle::LoadCarProfiles(std::string(MUDLARK_ASSETS_DIR) + "/cars.json");
    return cars.ok() && number >= 1 && number <= static_cast<int>(cars.cars.size()) ? cars.cars[number - 1].name : "";
  }
  // The garage and the mode screen are where the links land; only one screen shows at a time.
  void ExpectGarageAt(int carNumber) {
    EXPECT_TRUE(Shown("CarSelectionPanel"));
    EXPECT_FALSE(Shown("MainMenuPanel"));
    EXPECT_FALSE(Shown("ModeSelectionPanel"));
    EXPECT_FALSE(Shown("loadingPanel"));
    EXPECT_EQ(game::CarSelectionScript::vehicleIndex, carNumber - 1);
    EXPECT_EQ(TextOf("carName"), CarName(carNumber));
  }
  void ExpectModesAt(int level) {
    EXPECT_TRUE(Shown("ModeSelectionPanel"));
    EXPECT_TRUE(Shown("LevelSelection")) << "free ride, where the level is open";
    EXPECT_FALSE(Shown("MainMenuPanel"));
    EXPECT_FALSE(Shown("CarSelectionPanel"));
    EXPECT_FALSE(Shown("loadingPanel"));
    EXPECT_EQ(store->GetInt(game::keys::kMode), game::keys::kModeFree);
    const mud::Object* button = engine.Find("LevelSelection/LevelButton" + std::to_string(level));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(ui.FocusedObject(), button) << "the player is pointed at the level";
    EXPECT_TRUE(ui.ShowingFocusRing());
  }

  HouseAdLinks* links = nullptr;
};

struct OfferCase {
  const char* name;
  std::vector<std::pair<std::string, int>> store;
  HouseAdCard card;
  bool offered;
};

class Offers : public HouseAdLinksTest, public testing::WithParamInterface<OfferCase> {};

TEST_P(Offers, NeverWhatThePlayerOwnsOrCannotReachYet) {
  for (const auto& [key, value] : GetParam().store) store->SetInt(key, value);
  EXPECT_EQ(links->Offers(GetParam().card), GetParam().offered);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, Offers,
    testing::Values(OfferCase{"FirstLevelOfAFreshStore", {}, Level(1), true},
                    OfferCase{"SecondLevelOfAFreshStore", {}, Level(2), false},
                    OfferCase{"HighestOpenLevel", {{"UnlockedSingleLevel", 4}}, Level(4), true},
                    OfferCase{"LevelAfterTheHighestOpen", {{"UnlockedSingleLevel", 4}}, Level(5), false},
                    OfferCase{"OpenOnlyInAnotherMode", {{"UnlockedMultiLevel", 6}}, Level(6), false},
                    OfferCase{"NoSuchLevel", {{"UnlockedSingleLevel", 30}}, Level(11), false},
                    OfferCase{"TheFirstCarEveryoneHas", {}, Car(1), false},
                    OfferCase{"ACarForSale", {}, Car(3), true},
                    OfferCase{"ABoughtCar", {{"car2", 1}}, Car(3), false},
                    OfferCase{"AnotherCarStillForSale", {{"car2", 1}}, Car(4), true},
                    OfferCase{"ATip", {}, Card(HouseAdCard::Kind::Tip, 0), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HouseAdLinksTest, TheCardsNumberTheLevelAndTheCarTheyShow) {
  int levels = 0, cars = 0;
  for (const HouseAdCard& card : LoadHouseAdCards(MUDLARK_ASSETS_DIR)) {
    if (card.kind == HouseAdCard::Kind::Level) {
      ++levels;
      EXPECT_EQ(card.badge, "LEVEL " + std::to_string(card.number));
    } else if (card.kind == HouseAdCard::Kind::Car) {
      ++cars;
      EXPECT_EQ(card.title, CarName(card.number)) << card.number;
    }
  }
  EXPECT_EQ(levels, 10);
  EXPECT_EQ(cars, 6);
}

TEST_F(HouseAdLinksTest, RaceItLandsOnTheModeScreenWithTheLevelInFocus) {
  store->SetInt(game::keys::kUnlockedSingleLevel, 3);
  EnterHome();
  links->Open(Level(3));
  RunFor(0.2);
  ExpectModesAt(3);
}

TEST_F(HouseAdLinksTest, SeeItLandsOnTheGarageShowingTheCar) {
  EnterHome();
  links->Open(Car(4));
  RunFor(0.2);
  ExpectGarageAt(4);
  EXPECT_TRUE(Shown("lockedImage")) << "a car the player does not own yet";
}

TEST_F(HouseAdLinksTest, APanelSwitchUnderWayGivesWayToTheLink) {
  EnterHome();
  ASSERT_TRUE(ui.Activate(*engine.Find("PlayButton")));  // the garage is on its way behind the loading bar
  Frame();
  ASSERT_TRUE(Shown("loadingPanel"));
  links->Open(Level(1));
  RunFor(2.0);
  ExpectModesAt(1);
}

// In a race the player is in the middle of, paused or not, no card leads out of it: only tips show, and a card
// still up from before the start leads nowhere. Before the start nothing is lost yet; once the race is won or
// lost, or being left, cards lead on again.
TEST_F(HouseAdLinksTest, ARaceUnderWayOffersNoWayOutOfItUntilItIsOver) {
  store->SetInt(game::keys::kUnlockedSingleLevel, 3);
  ChooseRace(1, game::keys::kModeFree);
  ASSERT_TRUE(engine.LoadSceneImmediately("Level 1"));
  auto offered = [this] {
    return std::vector<bool>{links->Offers(Level(2)), links->Offers(Car(3)), links->Offers(Card(HouseAdCard::Kind::Tip, 0))};
  };
  EXPECT_EQ(offered(), (std::vector<bool>{true, true, true})) << "the countdown";
  ASSERT_TRUE(RunUntil([] { return game::GameManager::instance && game::GameManager::instance->isGameStarted; }, 8));
  game::GameManager& race = *game::GameManager::instance;
  EXPECT_EQ(offered(), (std::vector<bool>{false, false, true})) << "racing";
  race.PauseButton();
  EXPECT_EQ(offered(), (std::vector<bool>{false, false, true})) << "paused";
  links->Open(Level(2));
  RunFor(0.5);
  EXPECT_FALSE(race.isLeaving) << "the card pressed mid-race left it";
  EXPECT_TRUE(Shown("pausePanel"));
  EXPECT_FALSE(links->hasPending());
  race.ResumeButton();
  race.LevelFailed();
  EXPECT_EQ(offered(), (std::vector<bool>{true, true, true})) << "lost";
}

// A layer over the whole screen dims the top-right banner with the screen and takes its call to action away
// while it shows, the same in Home as over a paused race: Home's SETTINGS and CONTROLS, the pause card and the
// settings over it. Closed, the banner is bright and its button leads on again.
TEST_F(HouseAdLinksTest, TheBannerDimsAndRefusesItsButtonUnderEveryLayerThatCoversTheScreen) {
  auto* ads = mud::ads::HouseAdOverlay::Create(engine);
  int pressed = 0;
  ads->callsToAction = true;
  ads->onCallToAction = [&pressed](const HouseAdCard&) { ++pressed; };
  store->SetInt(game::keys::kUnlockedSingleLevel, 3);
  HouseAdCard card = Level(2);
  card.title = "Sunbaked Flats";
  ads->ShowBanner(1, mud::ads::kBannerSize, mud::ads::AdPosition::TopRight, card);
  const std::string cta = std::string(mud::ads::HouseAdOverlay::kBannerName) + "/" + mud::ads::HouseAdOverlay::kCallToActionName;
  const std::string dim = std::string(mud::ads::HouseAdOverlay::kBannerName) + "/" + mud::ads::HouseAdOverlay::kDimName;
  const auto expectCovered = [&](bool covered, const std::string& what) {
    RunFor(0.5);  // a layer's backdrop fades in
    ASSERT_TRUE(Shown(cta)) << what;
    EXPECT_EQ(Shown(dim), covered) << what;
    EXPECT_EQ(engine.Find(cta)->GetComponent<mud::ui::Button>()->interactable, !covered) << what;
  };
  const auto press = [&](const std::string& path) {
    RunFor(0.1);
    std::string why;
    ASSERT_TRUE(ui.Activate(*engine.Find(path), &why)) << path << ": " << why;
  };
  EnterHome();
  expectCovered(false, "Home's menu");
  for (const auto& [open, close] : {std::pair<std::string, std::string>{"SettingsButton", "SettingsCloseButton"},
                                    std::pair<std::string, std::string>{"ControlsButton", "ControlsCloseButton"}}) {
    press(open);
    expectCovered(true, "Home, after " + open);
    std::string why;
    EXPECT_FALSE(ui.Activate(*engine.Find(cta), &why)) << "the banner's button under " << open << "'s layer";
    press(close);
    expectCovered(false, "Home, after " + close);
  }
  EXPECT_EQ(pressed, 0);

  ChooseRace(1, game::keys::kModeFree);
  ASSERT_TRUE(engine.LoadSceneImmediately("Level 1"));
  ASSERT_TRUE(RunUntil([] { return game::GameManager::instance && game::GameManager::instance->isGameStarted; }, 8));
  expectCovered(false, "racing");
  press("gamePanel/PauseButton");
  expectCovered(true, "paused");
  press("pausePanel/Panel/SettingsButton");
  expectCovered(true, "the pause card's settings");
  press("pausePanel/settingsPanel/settingsCard/SettingsCloseButton");
  press("pausePanel/Panel/ResumeButton");
  expectCovered(false, "racing on");
}

// A race that is over, or one whose countdown an ad held from the last race is still over (the RESTART's ad).
struct LeaveCase {
  const char* name;
  bool finished;  // else still at its start
};

class FromARace : public HouseAdLinksTest, public testing::WithParamInterface<LeaveCase> {};

TEST_P(FromARace, TheLinkLeavesForHomeAndLandsThere) {
  ChooseRace(1, game::keys::kModeFree);
  ASSERT_TRUE(engine.LoadSceneImmediately("Level 1"));
  if (GetParam().finished) {
    ASSERT_TRUE(RunUntil([] { return game::GameManager::instance && game::GameManager::instance->isGameStarted; }, 8));
    game::GameManager::instance->LevelCompleted();
  } else {
    RunFor(0.2);
    ASSERT_FALSE(game::GameManager::instance->isGameStarted);
  }
  analytics.ClearEvents();
  links->Open(Car(3));
  EXPECT_TRUE(game::GameManager::instance->isLeaving);
  EXPECT_TRUE(Shown("loadingPanel"));
  EXPECT_FLOAT_EQ(engine.time().timeScale(), 1.0f) << "Home loads at normal speed";
  ASSERT_TRUE(RunUntil([this] { return Shown("CarSelectionPanel"); }, 30)) << "never landed";
  RunFor(0.2);
  ExpectGarageAt(3);
  EXPECT_FALSE(links->hasPending()) << "taken once";
  for (const auto& event : analytics.Events())
    EXPECT_EQ(event.name.find("Home_Button_Pressed"), std::string::npos) << "the player did not press Home";
}

INSTANTIATE_TEST_SUITE_P(Races, FromARace, testing::Values(LeaveCase{"Finished", true}, LeaveCase{"AtItsStart", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace scenes
