// The garage's rules: what each showing writes and resets, browsing without wrap, accepting only an owned
// car, the ownership display and its video offer, buying with coins, the video count unlocking at three,
// the reward listener attached exactly while the garage shows, and the garage's panel switch.
#include "menu_fixture.h"

#include "packages/vehicle/car_profile.h"

namespace game::test {
namespace {

// Drives the garage through the controller's own methods and reads results back from the store,
// the object tree and the labels. The store lives as long as the test, so a case that calls
// EnterGarage again gets freshly built panels but the keys the case before left behind.
class GarageScreen : public MenuFixture {
protected:
  // Change setup before this call, because Home is built from it here. The name key is set so that
  // the main menu does not open its name dialog. Only the garage panel is switched on; nothing
  // here hides the main menu.
  void EnterGarage() {
    SetPref(keys::kNameSet, 1);
    EnterHome();
    ShowPanel("CarSelectionPanel");
  }
  // Looks at the whole parent chain, so a hidden garage panel gives an empty list even when a car
  // itself is switched on. The names come in the order of Cars.
  std::vector<std::string> ShownCars() const {
    std::vector<std::string> out;
    for (const auto& car : Garage()->Cars)
      if (car.Get()->activeInHierarchy()) out.push_back(car.Get()->name());
    return out;
  }
};

TEST_F(GarageScreen, ShowingWritesItsKeysAndStartsFromTheFirstCarWhenTheChosenOneIsNotOwned) {
  SetPref(keys::kSelectedVehicle, 4);
  SetPref(keys::kTotalEarning, 1250);
  EnterGarage();
  EXPECT_EQ(Pref(keys::kSelectedVehicle), 1);
  EXPECT_EQ(Pref(keys::CarOwnedKey(0)), 1);
  EXPECT_EQ(TextOf("Earning"), "1250$");
  EXPECT_EQ(ShownCars(), std::vector<std::string>{"Car1"});
  EXPECT_FALSE(Shown("leftArrow"));
  EXPECT_TRUE(Shown("rightArrow"));
  Run(0.6);
  EXPECT_EQ(TextOf("carName"), "Car 1");
  // Fractions end as whole numbers on the bars.
  EXPECT_EQ(Obj("speedBar")->GetComponent<mud::ui::Slider>()->value(), 10.0f);
  EXPECT_EQ(Obj("accelerationBar")->GetComponent<mud::ui::Slider>()->value(), 21.0f);

  // Browsed to the last car, left, and shown again: the first car again, "SelectedVehicle" 1.
  for (int i = 0; i < 6; ++i) Garage()->RightButtonFun();
  Garage()->Back();
  Run(kTimeToLoad + 0.1);
  ShowPanel("CarSelectionPanel");
  EXPECT_EQ(CarSelectionScript::vehicleIndex, 0);
  EXPECT_EQ(ShownCars(), std::vector<std::string>{"Car1"});
  EXPECT_FALSE(Shown("leftArrow"));
  EXPECT_TRUE(Shown("rightArrow"));
  EXPECT_EQ(Pref(keys::kSelectedVehicle), 1);
}

// The garage opens on the car the player drives, so Play then Select keeps it; a stored number that names
// no car, or a car not owned, opens on the first. The showing still writes "SelectedVehicle" = 1.
TEST_F(GarageScreen, EachShowingOpensOnTheChosenCarWhenItIsOwned) {
  struct Case {
    const char* name;
    int selected;     // "SelectedVehicle" before the showing
    int ownedValue;   // stored under that car's key
    int index;        // the car shown
    bool left, right;
  };
  const Case cases[] = {
      {"the third car, owned", 3, 1, 2, true, true},
      {"the last car, owned", 5, 1, 4, true, false},
      {"the third car, not owned", 3, 0, 0, false, true},
      {"an odd ownership value", 3, 2, 0, false, true},
      {"no car 0", 0, 1, 0, false, true},
      {"no car 99", 99, 1, 0, false, true},
  };
  for (const Case& c : cases) {
    for (int i = 1; i < 5; ++i) SetPref(keys::CarOwnedKey(i), 0);
    if (c.selected >= 2 && c.selected <= 5) SetPref(keys::CarOwnedKey(c.selected - 1), c.ownedValue);
    SetPref(keys::kSelectedVehicle, c.selected);
    EnterGarage();
    EXPECT_EQ(CarSelectionScript::vehicleIndex, c.index) << c.name;
    EXPECT_EQ(ShownCars(), std::vector<std::string>{"Car" + std::to_string(c.index + 1)}) << c.name;
    EXPECT_EQ(Shown("leftArrow"), c.left) << c.name;
    EXPECT_EQ(Shown("rightArrow"), c.right) << c.name;
    EXPECT_EQ(TextOf("carNumberText"), std::to_string(c.index + 1) + " / 5") << c.name;
    EXPECT_EQ(TextOf("carTagline"), "Good at " + std::to_string(c.index + 1)) << c.name;
    EXPECT_TRUE(Shown("selectedTag")) << c.name << ": the car shown first is the one the player drives";
    EXPECT_EQ(Pref(keys::kSelectedVehicle), 1) << c.name;
    Garage()->Next();
    EXPECT_EQ(Pref(keys::kSelectedVehicle), c.index + 1) << c.name << ": Select keeps the car";
  }
  // Browsing on: only the car the player drives carries the tag.
  SetPref(keys::CarOwnedKey(2), 1);
  SetPref(keys::kSelectedVehicle, 3);
  EnterGarage();
  Garage()->LeftButtonFun();
  EXPECT_FALSE(Shown("selectedTag"));
  EXPECT_EQ(TextOf("carNumberText"), "2 / 5");
  Garage()->RightButtonFun();
  EXPECT_TRUE(Shown("selectedTag"));
}

// What the clip's end card says a video earned: where it takes the car's count, and the unlock on the third.
TEST_F(GarageScreen, TheVideosEndCardSaysWhatItCountsFor) {
  setup.withAdService = true;
  struct Case {
    int watchedBefore;
    const char* text;
  };
  const Case cases[] = {{0, "VIDEO 1 / 3 \u2014 2 MORE UNLOCK THE CAR"},
                        {1, "VIDEO 2 / 3 \u2014 1 MORE UNLOCKS THE CAR"},
                        {2, "VIDEO 3 / 3 \u2014 CAR UNLOCKED"}};
  for (const Case& c : cases) {
    SetPref(keys::CarAdsShownKey(1), c.watchedBefore);
    EnterGarage();
    Garage()->RightButtonFun();
    ASSERT_FALSE(fakeAds.rewardeds.empty());
    fakeAds.rewardeds.back()->ReportLoaded();
    Frame();
    Garage()->ShowRewardedAd();
    EXPECT_EQ(fakeAds.rewardeds.back()->shows, 1) << c.text;
    EXPECT_EQ(fakeAds.rewardeds.back()->earnedText(), c.text);
  }
}

TEST_F(GarageScreen, ASingleCarGarageHasNoArrows) {
  // One price builds one car, which is both the first and the last, so both arrows go.
  setup.prices = {0};
  EnterGarage();
  EXPECT_FALSE(Shown("leftArrow"));
  EXPECT_FALSE(Shown("rightArrow"));
}

TEST_F(GarageScreen, BrowsingStopsAtBothEndsWithTheArrowAtThatEndHidden) {
  EnterGarage();
  struct Press {
    int step;  // -1 left, +1 right
    int index;
    bool left, right;
    const char* cash;
  };
  // Each row is a press and the state expected after it. The first row presses left at index 0 and
  // the sixth presses right at index 4: the index stays, while the click and the sparks are still
  // expected.
  const Press presses[] = {
      {-1, 0, false, true, "0$"},      {+1, 1, true, true, "3000$"},  {+1, 2, true, true, "6000$"},
      {+1, 3, true, true, "10000$"},   {+1, 4, true, false, "15000$"}, {+1, 4, true, false, "15000$"},
      {-1, 3, true, true, "10000$"},   {-1, 2, true, true, "6000$"},   {-1, 1, true, true, "3000$"},
      {-1, 0, false, true, "0$"},
  };
  auto* sparks = Obj("carParticles")->GetComponent<mud::view::ParticleEmitter>();
  int bursts = 0;
  for (const Press& p : presses) {
    const int settingsClicks = AudioScript::instance->playCount(AudioScript::Cue::SettingsClick);
    // Cleared before the press so that a burst found afterwards belongs to it. No frame runs
    // inside the loop, so everything checked must be done by the call itself.
    sparks->pendingBurst = 0;
    p.step < 0 ? Garage()->LeftButtonFun() : Garage()->RightButtonFun();
    EXPECT_EQ(CarSelectionScript::vehicleIndex, p.index);
    EXPECT_EQ(ShownCars(), std::vector<std::string>{"Car" + std::to_string(p.index + 1)});
    EXPECT_EQ(Shown("leftArrow"), p.left) << "at " << p.index;
    EXPECT_EQ(Shown("rightArrow"), p.right) << "at " << p.index;
    EXPECT_EQ(TextOf("Cash"), p.cash);
    EXPECT_EQ(AudioScript::instance->playCount(AudioScript::Cue::SettingsClick), settingsClicks + 1);
    bursts += sparks->pendingBurst > 0 ? 1 : 0;
  }
  EXPECT_EQ(bursts, 10) << "every browse throws the sparks";
}

TEST_F(GarageScreen, NextAcceptsOnlyACarWhoseKeyIsExactlyOne) {
  struct Case {
    int index;
    int ownedValue;  // stored under "car" + index
    bool accepted;
  };
  // The first car is accepted although 0 was stored, because the showing writes its key. A stored
  // 2 is refused: Next wants exactly 1.
  const Case cases[] = {{0, 0, true}, {2, 1, true}, {2, 2, false}, {3, 0, false}};
  for (const Case& c : cases) {
    SetPref(keys::CarOwnedKey(c.index), c.ownedValue);
    EnterGarage();  // the first car's key becomes 1 whatever it held
    for (int i = 0; i < c.index; ++i) Garage()->RightButtonFun();
    // Cleared after browsing, so that the counts below cover Next alone.
    analytics.ClearEvents();
    Garage()->Next();
    const std::string event = "UI_Navigation:CarSelection_Screen:Selected_Car_" + std::to_string(c.index);
    if (c.accepted) {
      // The store counts cars from 1 and the event from 0: index 2 is stored as 3 but reported as
      // Selected_Car_2.
      EXPECT_EQ(Pref(keys::kSelectedVehicle), c.index + 1);
      EXPECT_EQ(analytics.CountOf(event), 1) << "the index counted from 0";
      EXPECT_FALSE(Shown("unlockPanel"));
      // The cars go at once, while the panel switch still has its time to run.
      EXPECT_TRUE(ShownCars().empty());
      Run(kTimeToLoad + 0.1);
      EXPECT_TRUE(Shown("ModeSelectionPanel"));
      EXPECT_FALSE(Shown("CarSelectionPanel"));
    } else {
      EXPECT_EQ(Pref(keys::kSelectedVehicle), 1) << "nothing written";
      EXPECT_EQ(analytics.CountOf(event), 0);
      EXPECT_TRUE(Shown("unlockPanel"));
    }
    // The store outlives the case, so the key is put back for the next one.
    SetPref(keys::CarOwnedKey(c.index), 0);
  }
}

// What the ownership display shows for the car in view, from the store alone.
TEST_F(GarageScreen, OwnershipDisplayAndTheVideoOfferFollowTheStore) {
  struct Case {
    const char* what;
    std::vector<int> owned;  // "car" + i values for i = 0..4 (car0 is written 1 on showing anyway)
    int index;
    int videos;
    bool offer, locked;
  };
  // A car is locked when its own key is 0, and gets the offer when, besides that, the key of the
  // car before is exactly 1. With car1 at 2, the second car draws as owned, yet the third gets no
  // offer.
  const Case cases[] = {
      {"first car", {1, 0, 0, 0, 0}, 0, 0, false, false},
      {"second car on a new device", {1, 0, 0, 0, 0}, 1, 0, true, true},
      {"third car: the car before is not owned", {1, 0, 0, 0, 0}, 2, 0, false, true},
      {"fifth car after buying the fourth", {1, 0, 0, 1, 0}, 4, 2, true, true},
      {"the second keeps its offer", {1, 0, 0, 1, 0}, 1, 0, true, true},
      {"owned with an odd value draws as owned", {1, 2, 0, 0, 0}, 1, 0, false, false},
      {"after an odd value: no offer", {1, 2, 0, 0, 0}, 2, 0, false, true},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 5; ++i) SetPref(keys::CarOwnedKey(i), c.owned[i]);
    SetPref(keys::CarAdsShownKey(c.index), c.videos);
    EnterGarage();
    for (int i = 0; i < c.index; ++i) Garage()->RightButtonFun();
    EXPECT_EQ(Shown("unlockCarOnAds"), c.offer) << c.what;
    EXPECT_EQ(Shown("lockedImage"), c.locked) << c.what;
    EXPECT_EQ(Shown("price"), c.locked) << c.what;
    EXPECT_EQ(Shown("buyButton"), c.locked) << c.what;
    // The count is expected in the text even where the offer is hidden.
    EXPECT_EQ(TextOf("unlockCaronAdsText"), std::to_string(c.videos) + " / 3") << c.what;
    SetPref(keys::CarAdsShownKey(c.index), 0);
  }
}

TEST_F(GarageScreen, BuyingNeedsTheWholePrice) {
  struct Case {
    int coins;
    bool bought;
  };
  const Case cases[] = {{3000, true}, {2999, false}, {0, false}, {5000, true}};
  for (const Case& c : cases) {
    SetPref(keys::CarOwnedKey(1), 0);
    SetPref(keys::kTotalEarning, c.coins);
    EnterGarage();
    Garage()->RightButtonFun();
    const int clicks = Clicks();
    Garage()->BuyButton();
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_EQ(Pref(keys::CarOwnedKey(1)), c.bought ? 1 : 0) << c.coins;
    EXPECT_EQ(Pref(keys::kTotalEarning), c.bought ? c.coins - 3000 : c.coins);
    EXPECT_EQ(Shown("insufficientCashPanel"), !c.bought) << c.coins;
    if (c.bought) {
      EXPECT_EQ(TextOf("Earning"), std::to_string(c.coins - 3000) + "$");
      // The panel shows the car as the player's at once: no lock, price, buy button or video offer.
      EXPECT_FALSE(Shown("buyButton"));
      EXPECT_FALSE(Shown("lockedImage"));
      EXPECT_FALSE(Shown("price"));
      EXPECT_FALSE(Shown("unlockCarOnAds"));
      Garage()->Next();
      EXPECT_EQ(Pref(keys::kSelectedVehicle), 2);
      EXPECT_FALSE(Shown("unlockPanel"));
    } else {
      Garage()->OK();
      EXPECT_FALSE(Shown("insufficientCashPanel"));
    }
  }
  // A car already owned is not sold twice: the notice, nothing written.
  SetPref(keys::kTotalEarning, 9000);
  Garage()->BuyButton();
  EXPECT_EQ(Pref(keys::kTotalEarning), 9000);
  EXPECT_TRUE(Shown("insufficientCashPanel"));
}

TEST_F(GarageScreen, YesOnTheBuyQuestionBuysAndClicksTwice) {
  SetPref(keys::kTotalEarning, 3000);
  EnterGarage();
  Garage()->RightButtonFun();
  Garage()->Next();
  ASSERT_TRUE(Shown("unlockPanel"));
  const int clicks = Clicks();
  Garage()->Yes();
  // BuyButton called directly gives one click; through Yes there are two.
  EXPECT_EQ(Clicks(), clicks + 2);
  EXPECT_FALSE(Shown("unlockPanel"));
  EXPECT_EQ(Pref(keys::CarOwnedKey(1)), 1);
  Garage()->Next();
  // NO must leave the choice Next has just written: index 1, stored as 2.
  Garage()->NO();
  EXPECT_EQ(Pref(keys::kSelectedVehicle), 2);
}

TEST_F(GarageScreen, ThirdPaidOutVideoUnlocksTheCarShownAndCountsSurviveLeaving) {
  setup.withAdService = true;
  EnterGarage();
  AdsPluginScript* ads = AdsPluginScript::Instance();
  ASSERT_NE(ads, nullptr);
  EXPECT_TRUE(Garage()->listeningForRewards());
  Garage()->RightButtonFun();
  Garage()->ShowAdsDialogueButton();
  ads->onRewardedAdComplete.Invoke();
  ads->onRewardedAdComplete.Invoke();
  EXPECT_EQ(Pref(keys::CarAdsShownKey(1)), 2);
  EXPECT_TRUE(Shown("showAdsDialogue")) << "still locked: the dialog stays for the next video";
  EXPECT_EQ(TextOf("unlockCaronAdsText"), "2 / 3");
  EXPECT_EQ(Pref(keys::CarOwnedKey(1)), 0);

  // Hidden, the garage hears no rewards.
  ShowPanel("CarSelectionPanel", false);
  EXPECT_FALSE(Garage()->listeningForRewards());
  ads->onRewardedAdComplete.Invoke();
  EXPECT_EQ(Pref(keys::CarAdsShownKey(1)), 2);

  ShowPanel("CarSelectionPanel");
  EXPECT_TRUE(Garage()->listeningForRewards());
  Garage()->RightButtonFun();
  EXPECT_EQ(TextOf("unlockCaronAdsText"), "2 / 3");
  Garage()->ShowAdsDialogueButton();
  ads->onRewardedAdComplete.Invoke();
  EXPECT_EQ(Pref(keys::CarAdsShownKey(1)), 3);
  EXPECT_EQ(Pref(keys::CarOwnedKey(1)), 1);
  EXPECT_FALSE(Shown("showAdsDialogue")) << "the car is the player's: the video dialog has done its job";
  EXPECT_EQ(Pref(keys::kTotalEarning), 0) << "no coins change hands";
  EXPECT_FALSE(Shown("unlockCarOnAds"));
  EXPECT_FALSE(Shown("lockedImage"));
  EXPECT_FALSE(Shown("buyButton"));
  // The offer moves on to the car after the newly owned one.
  Garage()->RightButtonFun();
  EXPECT_TRUE(Shown("unlockCarOnAds"));

  // The scene goes: a reward afterwards reaches nothing of it.
  ASSERT_TRUE(engine.LoadSceneImmediately(scene_names::LevelSceneName(1)));
  Frame();
  EXPECT_EQ(ads->onRewardedAdComplete.ListenerCount(), 0u);
  ads->onRewardedAdComplete.Invoke();
  EXPECT_EQ(Pref(keys::CarAdsShownKey(2)), 0);
}

TEST_F(GarageScreen, ShowingAsksForARewardedVideoAndTheTopRightBanner) {
  setup.withAdService = true;
  EnterGarage();
  // Counted after the first showing, so that the differences below belong to the second one.
  const size_t rewarded = fakeAds.rewardeds.size(), banners = fakeAds.banners.size();
  ShowPanel("CarSelectionPanel", false);
  ShowPanel("CarSelectionPanel");
  EXPECT_EQ(fakeAds.rewardeds.size(), rewarded + 1);
  // Stops the test here if no banner was added, before back() is used.
  ASSERT_EQ(fakeAds.banners.size(), banners + 1);
  EXPECT_EQ(fakeAds.banners.back()->position, mud::ads::AdPosition::TopRight);
}

TEST_F(GarageScreen, ItsPanelSwitchStartsTheBarFromZero) {
  EnterGarage();
  // A full bar makes the reset visible: Back must bring it to 0 within the call, before a frame
  // runs.
  LoadingBar()->SetValue(100);
  Garage()->Back();
  EXPECT_EQ(LoadingBar()->value(), 0.0f);
  EXPECT_TRUE(Shown("loadingPanel"));
  Run(kTimeToLoad + 0.1);
  EXPECT_EQ(TextOf("loadingPercentageText"), " 100 %");
  EXPECT_TRUE(Shown("MainMenuPanel"));
  EXPECT_FALSE(Shown("CarSelectionPanel"));
}

}  // namespace
}  // namespace game::test

namespace game::test {
namespace {

// The bars from the real car data: fixed ranges, kept within 5..100, ordered as the cars' numbers are.
TEST(PerformanceBars, FollowTheCarDataOnFixedRanges) {
  const auto cars = mud::vehicle::LoadCarProfiles(std::string(MUDLARK_TEST_ASSETS_DIR) + "/cars.json");
  ASSERT_TRUE(cars.ok());
  ASSERT_GE(cars.cars.size(), 2u);
  for (size_t i = 0; i < cars.cars.size(); ++i) {
    const CarSpecBars bars = SpecBarsFor(cars.cars[i]);
    for (float v : {bars.speed, bars.acceleration, bars.brakes, bars.grip}) {
      EXPECT_GE(v, 5.0f) << cars.cars[i].name;
      EXPECT_LE(v, 100.0f) << cars.cars[i].name;
    }
    for (size_t j = 0; j < cars.cars.size(); ++j) {
      const auto &a = cars.cars[i], &b = cars.cars[j];
      if (a.topSpeedKmh > b.topSpeedKmh) {
        EXPECT_GT(bars.speed, SpecBarsFor(b).speed) << a.name << " vs " << b.name;
      }
      if (a.handling.brakeDecelG > b.handling.brakeDecelG) {
        EXPECT_GT(bars.brakes, SpecBarsFor(b).brakes) << a.name << " vs " << b.name;
      }
      if (a.engine.powerKw / a.massKg > b.engine.powerKw / b.massKg) {
        EXPECT_GT(bars.acceleration, SpecBarsFor(b).acceleration) << a.name << " vs " << b.name;
      }
    }
  }
  // What a price buys shows on the bars too: a dearer car's four bars add up to more than a cheaper one's.
  for (const auto& dear : cars.cars)
    for (const auto& cheap : cars.cars)
      if (dear.price > cheap.price) {
        const CarSpecBars d = SpecBarsFor(dear), c = SpecBarsFor(cheap);
        EXPECT_GT(d.speed + d.acceleration + d.brakes + d.grip, c.speed + c.acceleration + c.brakes + c.grip)
            << dear.name << " (" << dear.price << ") looks no better than " << cheap.name << " (" << cheap.price << ")";
      }
  struct Case {
    float topSpeedKmh, expected;
  };
  for (const Case& c : {Case{100, 5}, Case{170, 50}, Case{240, 100}, Case{400, 100}, Case{20, 5}}) {
    mud::vehicle::CarProfile car;
    car.topSpeedKmh = c.topSpeedKmh;
    EXPECT_FLOAT_EQ(SpecBarsFor(car).speed, c.expected) << c.topSpeedKmh << " km/h";
  }
}

}  // namespace
}  // namespace game::test
