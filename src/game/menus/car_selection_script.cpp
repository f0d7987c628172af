#include "game/menus/car_selection_script.h"

#include "engine/view/mesh_renderer.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"
#include "game/menus/car_info.h"
#include "game/menus/menu_ads.h"
#include "game/menus/menu_widgets.h"
#include "game/menus/panel_switch.h"
#include "game/services/design_events.h"
#include "packages/toast/open_link.h"
#include "packages/tween/tween.h"

namespace game {

using menus::PlayClick;
using menus::Show;

namespace {

constexpr float kSpecTweenSeconds = 0.5f;
// Sparks thrown up around the turntable when the shown car changes.
constexpr int kBrowseBurst = 40;

std::string Coins(int value) { return std::to_string(value) + "$"; }

}  // namespace

void CarSelectionScript::ListOperations(mud::OperationList& ops) {
  ops.Add("LeftButtonFun", [this] { LeftButtonFun(); });
  ops.Add("RightButtonFun", [this] { RightButtonFun(); });
  ops.Add("SpecsChecker", [this] { SpecsChecker(); });
  ops.Add("Next", [this] { Next(); });
  ops.Add("Back", [this] { Back(); });
  ops.AddWithArgument("DoLoadingAnimation", [this](const std::string& path) { DoLoadingAnimation(engine().Find(path)); });
  ops.AddWithArgument("OpenURL", [this](const std::string& url) { OpenURL(url); });
  ops.Add("CheckLocks", [this] { CheckLocks(); });
  ops.Add("BuyButton", [this] { BuyButton(); });
  ops.Add("Yes", [this] { Yes(); });
  ops.Add("NO", [this] { NO(); });
  ops.Add("OK", [this] { OK(); });
  ops.Add("ShowAdsDialogueButton", [this] { ShowAdsDialogueButton(); });
  ops.Add("ShowRewardedAd", [this] { ShowRewardedAd(); });
  ops.Add("UnlockCaronRewardedAdComplete", [this] { UnlockCaronRewardedAdComplete(); });
}

// ---------------------------------------------------------------- showing and hiding the garage

void CarSelectionScript::OnEnable() {
  // The car chosen last time, read before the showing writes 1: the garage opens on it, so Play then Select
  // keeps the player's car.
  const int chosen = Prefs::GetInt(engine(), keys::kSelectedVehicle) - 1;
  const int last = static_cast<int>(Cars.size()) - 1;
  const bool chosenOwned = chosen > 0 && chosen <= last && Prefs::GetInt(engine(), keys::CarOwnedKey(chosen)) == 1;
  chosenIndex_ = chosenOwned ? chosen : 0;
  Prefs::SetInt(engine(), keys::kSelectedVehicle, 1);
  menus::MenuAds::CreateAndLoadRewardedAd();
  Show(leftArrow, chosenIndex_ > 0);
  Show(rightArrow, chosenIndex_ < last);
  Deactivateall();
  menus::SetText(Earning, Coins(Prefs::GetInt(engine(), keys::kTotalEarning)));
  vehicleIndex = chosenIndex_;
  SpecsChecker();
  ShowCar(vehicleIndex);
  Prefs::SetInt(engine(), keys::CarOwnedKey(0), 1);
  menus::SetText(Cash, Coins(PriceOf(vehicleIndex)));
  CheckLocks();
  menus::MenuAds::RequestBannerTopRight();
  AttachRewardListener();
}

void CarSelectionScript::OnDisable() { DetachRewardListener(); }

void CarSelectionScript::OnDestroy() {
  DetachRewardListener();
  // Class-wide, but only while its garage lives: a later scene or another engine starts from the first car.
  vehicleIndex = 0;
}

void CarSelectionScript::AttachRewardListener() {
  DetachRewardListener();
  rewardEvent_ = menus::MenuAds::RewardedAdComplete();
  if (!rewardEvent_) return;
  mud::Ref<CarSelectionScript> self(this);
  rewardToken_ = rewardEvent_->Add([self] {
    if (CarSelectionScript* garage = self.Get()) garage->UnlockCaronRewardedAdComplete();
  });
}

void CarSelectionScript::DetachRewardListener() {
  // Only from the event it joined, and only while that is still the service's: a replaced service's event
  // is gone with it.
  if (rewardEvent_ && rewardEvent_ == menus::MenuAds::RewardedAdComplete()) rewardEvent_->Remove(rewardToken_);
  rewardEvent_ = nullptr;
}

// ---------------------------------------------------------------- browsing

void CarSelectionScript::Deactivateall() {
  for (const mud::ObjectRef& car : Cars) Show(car, false);
}

void CarSelectionScript::ShowCar(int index) {
  if (index >= 0 && index < static_cast<int>(Cars.size())) Show(Cars[index], true);
}

int CarSelectionScript::PriceOf(int index) const {
  return index >= 0 && index < static_cast<int>(prices.size()) ? prices[index] : 0;
}

void CarSelectionScript::SpecsChecker() {
  if (vehicleIndex < 0 || vehicleIndex >= static_cast<int>(Cars.size())) return;
  const mud::Object* car = Cars[vehicleIndex].Get();
  const CarInfo* info = car ? car->GetComponent<CarInfo>() : nullptr;
  if (!info) return;
  const std::pair<const mud::Ref<mud::ui::Slider>*, float> bars[] = {
      {&gripBar, info->grip}, {&speedBar, info->speed}, {&accelerationBar, info->acceleration}, {&brakesBar, info->brakes}};
  for (const auto& [bar, value] : bars)
    if (mud::ui::Slider* slider = bar->Get()) mud::tween::TweenValue(*slider, value, kSpecTweenSeconds, {.snapping = true});
  menus::SetText(carName, info->carName);
  menus::SetText(carTagline, info->tagline);
  ShowCarLines();
}

void CarSelectionScript::ShowCarLines() {
  menus::SetText(carNumberText, std::to_string(vehicleIndex + 1) + " / " + std::to_string(Cars.size()));
  Show(selectedTag, vehicleIndex == chosenIndex_ && Prefs::GetInt(engine(), keys::CarOwnedKey(vehicleIndex)) != 0);
}

std::string CarSelectionScript::VideoRewardText(int videosWatched) {
  const std::string count = "VIDEO " + std::to_string(videosWatched) + " / " + std::to_string(kVideosToUnlock);
  if (videosWatched >= kVideosToUnlock) return count + " \u2014 CAR UNLOCKED";
  const int left = kVideosToUnlock - videosWatched;
  return count + " \u2014 " + std::to_string(left) + (left == 1 ? " MORE UNLOCKS THE CAR" : " MORE UNLOCK THE CAR");
}

void CarSelectionScript::LeftButtonFun() { Browse(-1); }
void CarSelectionScript::RightButtonFun() { Browse(+1); }

void CarSelectionScript::Browse(int step) {
  Deactivateall();
  menus::PlaySettingsClick();
  const int last = static_cast<int>(Cars.size()) - 1;
  if (step < 0 && vehicleIndex > 0) --vehicleIndex;
  if (step > 0 && vehicleIndex < last) ++vehicleIndex;
  ShowCar(vehicleIndex);
  SpecsChecker();
  if (mud::view::ParticleEmitter* sparks = carParticles.Get()) sparks->Burst(kBrowseBurst);
  CheckLocks();
  menus::SetText(Cash, Coins(PriceOf(vehicleIndex)));
  if (step < 0) {
    Show(rightArrow, true);
    Show(leftArrow, vehicleIndex != 0);
  } else {
    Show(leftArrow, true);
    Show(rightArrow, vehicleIndex != last);
  }
}

void CarSelectionScript::BrowseTo(int index) {
  const int last = static_cast<int>(Cars.size()) - 1;
  if (index < 0 || index > last) return;
  Deactivateall();
  vehicleIndex = index;
  ShowCar(vehicleIndex);
  SpecsChecker();
  CheckLocks();
  menus::SetText(Cash, Coins(PriceOf(vehicleIndex)));
  Show(leftArrow, vehicleIndex != 0);
  Show(rightArrow, vehicleIndex != last);
}

void CarSelectionScript::Next() {
  PlayClick();
  if (Prefs::GetInt(engine(), keys::CarOwnedKey(vehicleIndex)) != 1) {
    Show(unlockPanel, true);
    return;
  }
  Prefs::SetInt(engine(), keys::kSelectedVehicle, vehicleIndex + 1);
  Deactivateall();
  Show(loadingPanel, true);
  DoLoadingAnimation(levelSelection.Get());
  DesignEvents::Send(engine(), DesignEvents::CarSelected(vehicleIndex));
}

void CarSelectionScript::Back() {
  Deactivateall();
  PlayClick();
  Show(loadingPanel, true);
  DoLoadingAnimation(mainMenu.Get());
}

void CarSelectionScript::DoLoadingAnimation(mud::Object* gameObjectToActivate) {
  // Unlike the other panels, the garage starts the bar from 0.
  StartPanelSwitch(*this, gameObjectToActivate, loadingPanel, loadingBar, loadingPercentageText, timeToLoad, true);
}

void CarSelectionScript::OpenURL(const std::string& url) {
  PlayClick();
  mud::toast::OpenLink(engine(), url);
}

// ---------------------------------------------------------------- ownership and unlocking

void CarSelectionScript::CheckLocks() {
  const int i = vehicleIndex;
  const bool owned = Prefs::GetInt(engine(), keys::CarOwnedKey(i)) != 0;
  // The car after an owned one may be unlocked with videos; the first car reads the never-written "car-1".
  Show(unlockCarOnAds, Prefs::GetInt(engine(), keys::CarOwnedKey(i - 1)) == 1 &&
                           Prefs::GetInt(engine(), keys::CarOwnedKey(i)) == 0);
  menus::SetText(unlockCaronAdsText,
                 std::to_string(Prefs::GetInt(engine(), keys::CarAdsShownKey(i))) + " / " + std::to_string(kVideosToUnlock));
  Show(price, !owned);
  Show(lockedImage, !owned);
  Show(buyButton, !owned);
}

void CarSelectionScript::BuyButton() {
  PlayClick();
  const int i = vehicleIndex;
  const int total = Prefs::GetInt(engine(), keys::kTotalEarning);
  if (Prefs::GetInt(engine(), keys::CarOwnedKey(i)) == 0 && total >= PriceOf(i)) {
    {
      // The coins and the car reach the file together: a crash between them would take the coins and
      // leave the car locked.
      Prefs::Batch purchase(engine());
      Prefs::SetInt(engine(), keys::kTotalEarning, total - PriceOf(i));
      Prefs::SetInt(engine(), keys::CarOwnedKey(i), 1);
    }
    menus::SetText(Earning, Coins(total - PriceOf(i)));
    // The panel shows the car as the player's at once: no lock, price, buy button or video offer.
    CheckLocks();
    return;
  }
  Show(insufficientCashPanel, true);
}

void CarSelectionScript::Yes() {
  BuyButton();
  PlayClick();
  Show(unlockPanel, false);
}

void CarSelectionScript::NO() {
  PlayClick();
  Show(unlockPanel, false);
}

void CarSelectionScript::OK() {
  PlayClick();
  Show(insufficientCashPanel, false);
}

void CarSelectionScript::ShowAdsDialogueButton() { Show(showAdsDialogue, true); }

void CarSelectionScript::ShowRewardedAd() {
  // The clip's end card says what this video counts for (the count goes to the car shown, which the modal
  // dialog keeps in view until the reward arrives).
  const int watched = Prefs::GetInt(engine(), keys::CarAdsShownKey(vehicleIndex)) + 1;
  menus::MenuAds::ShowRewardedAd(engine(), VideoRewardText(watched));
}

void CarSelectionScript::UnlockCaronRewardedAdComplete() {
  const int i = vehicleIndex;
  {
    // The third video's count and the car it unlocks reach the file together, never "3 / 3" on a locked car.
    Prefs::Batch reward(engine());
    const int count = Prefs::GetInt(engine(), keys::CarAdsShownKey(i)) + 1;
    Prefs::SetInt(engine(), keys::CarAdsShownKey(i), count);
    if (Prefs::GetInt(engine(), keys::CarAdsShownKey(i)) >= kVideosToUnlock) Prefs::SetInt(engine(), keys::CarOwnedKey(i), 1);
  }
  CheckLocks();
  // Unlocked: the video dialog has done its job. Before that it stays, ready for the next video.
  if (Prefs::GetInt(engine(), keys::CarOwnedKey(i)) != 0) Show(showAdsDialogue, false);
}

}  // namespace game
