// The garage panel of "Home": browses the cars one at a time without wrapping (model, name, four performance bars,
// price, coin total), accepts an owned car for the race under "SelectedVehicle" (its number, index + 1) and
// moves on, or returns to the main menu. It also shows whether the shown car is owned, sells cars for coins
// and unlocks the car after an owned one with three rewarded videos, counting each paid-out video while the
// garage shows. Ownership is "car" + index = 1 in the store. Game rules only; the scene wires every field.
#pragma once
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/events.h"
#include "engine/ui/widgets.h"

namespace mud::view {
class ParticleEmitter;
}

namespace game {

class CarSelectionScript : public mud::Component {
public:
  std::string_view TypeName() const override { return "CarSelectionScript"; }
  void ListOperations(mud::OperationList& ops) override;

  // ---- browsing and choosing
  mud::ObjectRef mainMenu;        // where Back leads
  mud::ObjectRef levelSelection;  // where Next leads
  mud::ObjectRef loadingPanel;
  mud::ObjectRef unlockPanel;  // the buy question, shown by Next on a car not owned
  mud::ObjectRef leftArrow, rightArrow;
  std::vector<mud::ObjectRef> Cars;  // the car models in car order, each with a CarInfo
  mud::Ref<mud::view::ParticleEmitter> carParticles;
  mud::Ref<mud::ui::Slider> loadingBar;
  mud::Ref<mud::ui::Slider> speedBar, accelerationBar, brakesBar, gripBar;
  std::vector<int> prices;  // coins, element i for car index i
  // The car shown; class-wide, so it outlives the panel. Every showing of the garage starts on the car the
  // player has chosen ("SelectedVehicle" as it was before the showing writes 1), or the first car when that
  // one is not owned.
  static inline int vehicleIndex = 0;
  float timeToLoad = 1.0f;
  mud::Ref<mud::ui::Text> loadingPercentageText;
  mud::Ref<mud::ui::Text> carName;
  mud::Ref<mud::ui::Text> Earning;  // the coin total: digits + "$"
  mud::Ref<mud::ui::Text> Cash;     // the shown car's price: digits + "$"
  mud::Ref<mud::ui::Text> carTagline;   // what the shown car is good at
  mud::Ref<mud::ui::Text> carNumberText;  // where the shown car is in the garage: "2 / 6"
  mud::ObjectRef selectedTag;  // shown on the car the player drives now

  // ---- ownership and unlocking
  mud::ObjectRef price;        // the price display
  mud::ObjectRef lockedImage;  // over a car not owned
  mud::ObjectRef insufficientCashPanel;
  mud::ObjectRef buyButton;
  mud::ObjectRef unlockCarOnAds;   // the watch-videos offer
  mud::ObjectRef showAdsDialogue;  // the watch-videos dialog the offer opens
  mud::Ref<mud::ui::Text> unlockCaronAdsText;  // count + " / " + 3

  static constexpr int kVideosToUnlock = 3;

  // What the video the player is about to watch earns, for the clip's end card: "VIDEO 3 / 3 — CAR UNLOCKED".
  static std::string VideoRewardText(int videosWatched);
  // The car the player drives now (counted from 0), as the garage found it when it opened.
  int chosenIndex() const { return chosenIndex_; }

  void LeftButtonFun();
  void RightButtonFun();
  // Shows the car at `index` as browsing to it would, quietly (a link that leads to one car); an index
  // the garage does not have changes nothing.
  void BrowseTo(int index);
  void SpecsChecker();
  void Next();
  void Back();
  void DoLoadingAnimation(mud::Object* gameObjectToActivate);
  void OpenURL(const std::string& url);

  void CheckLocks();
  void BuyButton();
  void Yes();
  void NO();
  void OK();
  void ShowAdsDialogueButton();
  void ShowRewardedAd();
  // One paid-out rewarded video for the car shown; the third unlocks it. No coins change hands.
  void UnlockCaronRewardedAdComplete();

  // Whether the reward handler is attached to the ad service's event now (exactly while the garage shows).
  bool listeningForRewards() const { return rewardEvent_ != nullptr; }

protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

private:
  void Deactivateall();
  void ShowCar(int index);
  int PriceOf(int index) const;
  void Browse(int step);
  void AttachRewardListener();
  void DetachRewardListener();

  void ShowCarLines();

  int chosenIndex_ = 0;
  mud::Event<>* rewardEvent_ = nullptr;
  mud::Event<>::Token rewardToken_ = 0;
};

}  // namespace game
