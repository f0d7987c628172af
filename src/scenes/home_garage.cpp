// The garage screen of "Home": the car on the turntable with its name, browse arrows and lock badge, the
// performance bars, the price, buy button and watch-videos offer, the select button, and the garage's notices
// (buy question, not enough coins, watch videos), all wired to CarSelectionScript.
#include "engine/view/mesh_renderer.h"
#include "game/menus/car_selection_script.h"
#include "game/settings/audio_script.h"
#include "scenes/home_parts.h"

namespace scenes::home {

using mud::Object;
using mud::ui::Placement;
namespace anchor = mud::ui::anchor;
namespace ui = mud::ui;

namespace {

// Adds one caption and bar and returns the bar for the script to fill. The bar runs from 0 to 100
// in whole numbers and starts at 0. The caption's object is named after the bar, as in
// "speedBarLabel".
mud::Ref<ui::Slider> SpecRow(Object* card, const std::string& label, const std::string& barName, int row) {
  const auto& theme = ui::DefaultTheme();
  // This is the row's middle, since both placements use a vertical pivot of 0.5. Rows 0 to 3 lie
  // at 96, 152, 208 and 264; the last caption ends at 286 in a card 300 tall, so a fifth row at
  // 320 would need a taller card.
  const float y = 96 + row * 56.0f;
  ui::CreateText(card, barName + "Label", label, theme.smallFontSize + 2, Placement::At(anchor::TopLeft, {36, y}, {280, 44}, {0, 0.5f}),
                 {.align = ui::TextAlign::Left, .color = theme.textMuted, .bold = true});
  Object* bar = ui::CreateSlider(card, barName, 0, 100, 0, Placement::At(anchor::TopLeft, {300, y}, {340, 22}, {0, 0.5f}));
  bar->GetComponent<ui::Slider>()->wholeNumbers = true;
  return bar->GetComponent<ui::Slider>();
}

}  // namespace

namespace {

// The screen's top and middle: the header with its back button, the coins, where the car is in the garage,
// its name and what it is good at, the arrows that browse the turntable (← and → press them) and the lock
// over a car the player does not own.
void BuildBrowsing(Object* screen, game::CarSelectionScript* garage) {
  const auto& theme = ui::DefaultTheme();
  // The name given to the header is the one looked up straight after, so the two strings must stay
  // the same for the button to be found.
  ui::BindOperation(CreateScreenHeader(screen, "GARAGE", "BackButton")->Find("BackButton"), *garage, "Back");
  garage->Earning = CreateCoinPill(screen, "CoinPill", "Earning");
  // The three texts stack down the top centre: the number from 104 to 152, the name from 150 to
  // 246, the tagline from 244 to 296. They start empty and are written through the pointers kept
  // in the script, so a larger font or box here pushes into the next line.
  garage->carName = ui::CreateText(screen, "carName", "", 68, Placement::At(anchor::Top, {0, 150}, {1100, 96}, {0.5f, 0}),
                                   {.color = theme.text, .bold = true, .outlineWidth = 2})
                        ->GetComponent<ui::Text>();
  garage->carNumberText = ui::CreateText(screen, "carNumberText", "", theme.smallFontSize + 2,
                                         Placement::At(anchor::Top, {0, 104}, {400, 48}, {0.5f, 0}),
                                         {.color = theme.textMuted, .bold = true, .outlineWidth = 1.5f})
                              ->GetComponent<ui::Text>();
  garage->carTagline = ui::CreateText(screen, "carTagline", "", theme.smallFontSize + 4,
                                      Placement::At(anchor::Top, {0, 244}, {1100, 52}, {0.5f, 0}),
                                      {.color = theme.text, .outlineWidth = 1.5f})
                           ->GetComponent<ui::Text>();

  Object* left = ui::CreateIconButton(screen, "leftArrow", "left", Placement::At(anchor::Left, {70, -60}, {130, 130}, {0, 0.5f}));
  ui::BindOperation(left, *garage, "LeftButtonFun");
  // The key presses the button itself, so key and click both run the operation bound above, and
  // there is no second path to keep in step.
  ui::ButtonOn(left)->arrowKey = ui::Button::ArrowKey::Left;
  Object* right = ui::CreateIconButton(screen, "rightArrow", "right", Placement::At(anchor::Right, {-70, -60}, {130, 130}, {1, 0.5f}));
  ui::BindOperation(right, *garage, "RightButtonFun");
  ui::ButtonOn(right)->arrowKey = ui::Button::ArrowKey::Right;
  garage->leftArrow = left;
  garage->rightArrow = right;

  // Over a car the player does not own.
  Object* lock = ui::CreateImage(screen, "lockedImage", Placement::At(anchor::Center, {0, -40}, {150, 150}),
                                 {0.02f, 0.03f, 0.05f, 0.72f}, ui::ImageShape::Circle);
  lock->GetComponent<ui::Image>()->borderColor = theme.accent;
  lock->GetComponent<ui::Image>()->borderWidth = 4;
  ui::CreateIcon(lock, "Icon", "lock", Placement::Fill(), theme.text);
  // The icon is a child of the circle, so the script shows or hides the whole badge by switching
  // this one object.
  garage->lockedImage = lock;
}

// The performance bars, bottom left.
void BuildSpecsCard(Object* screen, game::CarSelectionScript* garage) {
  const auto& theme = ui::DefaultTheme();
  Object* specs = ui::CreatePanel(screen, "SpecsCard", Placement::At(anchor::BottomLeft, {60, -40}, {680, 300}, {0, 1}));
  ui::CreateText(specs, "Heading", "PERFORMANCE", theme.smallFontSize, Placement::At(anchor::TopLeft, {36, 20}, {400, 40}, {0, 0}),
                 {.align = ui::TextAlign::Left, .color = theme.accent, .bold = true});
  // The last argument is the row from the top, so a bar moves by changing its number, with no two
  // bars sharing one.
  garage->speedBar = SpecRow(specs, "SPEED", "speedBar", 0);
  garage->accelerationBar = SpecRow(specs, "ACCELERATION", "accelerationBar", 1);
  garage->brakesBar = SpecRow(specs, "BRAKES", "brakesBar", 2);
  garage->gripBar = SpecRow(specs, "GRIP", "gripBar", 3);
}

// Bottom right: the price and the buy button, "in your garage" once both are gone (with "selected" on the car
// the player drives now), and the offer to unlock the car with videos.
void BuildOwnershipCard(Object* screen, game::CarSelectionScript* garage) {
  const auto& theme = ui::DefaultTheme();
  Object* own = ui::CreatePanel(screen, "OwnershipCard", Placement::At(anchor::BottomRight, {-60, -40}, {680, 300}, {1, 1}));
  // Takes the same part of the card as the price and the buy button, so it must not show together
  // with them; the watcher added further down sees to that.
  Object* owned = ui::CreateText(own, "OwnedText", "IN YOUR GARAGE", theme.bodyFontSize + 4,
                                 Placement::At(anchor::Top, {0, 50}, {600, 80}, {0.5f, 0}), {.color = theme.success, .bold = true});
  Object* selected = ui::CreateImage(own, "selectedTag", Placement::At(anchor::Top, {0, 150}, {300, 70}, {0.5f, 0}),
                                     theme.success, ui::ImageShape::Rounded);
  // Half of the tag's height of 70, which makes its ends full half circles. A new height needs a
  // new radius.
  selected->GetComponent<ui::Image>()->cornerRadius = 35;
  ui::CreateText(selected, "Label", "SELECTED", theme.smallFontSize + 2, Placement::Fill(), {.color = theme.text, .bold = true});
  // Hidden from the start, so no car is marked as selected before the script has decided. The
  // tag's box, 150 to 220 down the card, also crosses that of the videos offer, which starts at
  // 166, so the two are not meant to show at once.
  selected->SetActive(false);
  garage->selectedTag = selected;
  // An empty rectangle that groups the backing, caption, coin and amount, so hiding it removes the
  // whole price at once and gives the watcher below a single object to follow.
  Object* price = ui::CreateRect(own, "price", Placement::At(anchor::TopLeft, {30, 24}, {330, 130}, {0, 0}));
  ui::CreateImage(price, "Back", Placement::Fill(), theme.panel, ui::ImageShape::Rounded, true);
  ui::CreateText(price, "Caption", "PRICE", theme.smallFontSize - 2, Placement::At(anchor::TopLeft, {10, 6}, {300, 36}, {0, 0}),
                 {.align = ui::TextAlign::Left, .color = theme.textMuted, .bold = true});
  ui::CreateIcon(price, "Coin", "coin", Placement::At(anchor::TopLeft, {4, 46}, {70, 70}, {0, 0}));
  // The "0$" is just the starting text; the script writes the real price through this pointer.
  garage->Cash = ui::CreateText(price, "Cash", "0$", theme.headingFontSize * 0.85f,
                                Placement::At(anchor::TopLeft, {80, 46}, {250, 70}, {0, 0}),
                                {.align = ui::TextAlign::Left, .color = {1.0f, 0.86f, 0.35f, 1}, .bold = true})
                     ->GetComponent<ui::Text>();
  garage->price = price;
  Object* buy = ui::CreateButton(own, "buyButton", "BUY", Placement::At(anchor::TopRight, {-30, 34}, {280, 110}, {1, 0}));
  ui::BindOperation(buy, *garage, "BuyButton");
  garage->buyButton = buy;

  // Where the price and buy button stood, once both are gone: the car is the player's.
  auto* ownedLine = own->AddComponent<ShowWhenAllHidden>();
  // The line depends on what is visible, not on who owns the car: it appears when both of these
  // are hidden, and hiding one of them is not enough. A further purchase control in this spot
  // would have to be added to the list.
  ownedLine->watched = {price, buy};
  ownedLine->target = owned;

  Object* offer = ui::CreateRect(own, "unlockCarOnAds", Placement::At(anchor::Bottom, {0, -24}, {620, 110}, {0.5f, 1}));
  ui::CreateImage(offer, "Back", Placement::Fill(), {0.20f, 0.78f, 1.0f, 0.14f}, ui::ImageShape::Rounded, true);
  // The count of three is written out here, in the "0 / 3" below and in the text of the videos
  // notice. None of them reads it from a shared value, so a change has to be made in each.
  ui::CreateText(offer, "Caption", "OR WATCH 3 VIDEOS", theme.smallFontSize, Placement::At(anchor::Left, {24, -18}, {340, 40}, {0, 0.5f}),
                 {.align = ui::TextAlign::Left, .color = theme.text, .bold = true});
  garage->unlockCaronAdsText =
      ui::CreateText(offer, "unlockCaronAdsText", "0 / 3", theme.bodyFontSize, Placement::At(anchor::Left, {24, 22}, {200, 48}, {0, 0.5f}),
                     {.align = ui::TextAlign::Left, .color = theme.nitro, .bold = true})
          ->GetComponent<ui::Text>();
  // This button asks for the dialogue, while the one inside the videos notice is bound to the ad
  // itself, so the player gets the explanation first.
  ui::BindOperation(ui::CreateButton(offer, "WatchVideosButton", "WATCH", Placement::At(anchor::Right, {-16, 0}, {220, 84}, {1, 0.5f}),
                                     ui::ButtonStyle::Secondary),
                    *garage, "ShowAdsDialogueButton");
  garage->unlockCarOnAds = offer;
}

// The notices, the not-enough-coins one last: the buy question's Yes can open it while the question
// closes. Each answers the back key as its safe button does. `next` is where the focus goes back to.
void BuildGarageNotices(Object* screen, game::CarSelectionScript* garage, Object* next, HomePanels& panels) {
  Object* question = CreateNotice(screen, "unlockPanel", "BUY THIS CAR?",
                                  "This car is not in your garage yet. Buy it with your coins?");
  // The two numbers are the button's place and how many share the row: 0 of 2 and 1 of 2 here, 0
  // of 1 for the single OK further down.
  ui::BindOperation(CreateNoticeButton(question, "YesButton", "BUY", 0, 2, ui::ButtonStyle::Primary), *garage, "Yes");
  Object* notNow = CreateNoticeButton(question, "NoButton", "NOT NOW", 1, 2, ui::ButtonStyle::Secondary);
  ui::BindOperation(notNow, *garage, "NO");
  // The focus lands on NOT NOW, so a confirm press carried over from the screen behind does not
  // spend coins.
  AddFocus(question, notNow, next);
  garage->unlockPanel = question;

  Object* videos = CreateNotice(screen, "showAdsDialogue", "UNLOCK WITH VIDEOS",
                                "Watch three short videos, one at a time, and this car is yours to keep.");
  ui::BindOperation(CreateNoticeButton(videos, "WatchButton", "WATCH VIDEO", 0, 2, ui::ButtonStyle::Primary), *garage, "ShowRewardedAd");
  Object* close = CreateNoticeButton(videos, "CloseButton", "CLOSE", 1, 2, ui::ButtonStyle::Secondary);
  // The closure below outlives this function, so it keeps a reference it can check instead of a
  // bare pointer. If the notice is gone by then, Get gives null and nothing is hidden.
  const mud::ObjectRef videosRef(videos);
  // Shared by the CLOSE button and the back key, so both do exactly the same. The click is played
  // here because this closing does not pass through the garage script, and it is skipped when
  // there is no audio script.
  auto closeVideos = [videosRef] {
    if (game::AudioScript* cues = game::AudioScript::instance) cues->PlayClickSound();
    if (Object* v = videosRef.Get()) v->SetActive(false);
  };
  ui::ButtonOn(close)->Bind("showAdsDialogue.Close", closeVideos);
  AddFocus(videos, close, next);
  garage->showAdsDialogue = videos;

  Object* broke = CreateNotice(screen, "insufficientCashPanel", "NOT ENOUGH COINS",
                               "Win races to earn coins, then come back for this car.");
  Object* ok = CreateNoticeButton(broke, "OkButton", "OK", 0, 1, ui::ButtonStyle::Primary);
  ui::BindOperation(ok, *garage, "OK");
  AddFocus(broke, ok, next);
  garage->insufficientCashPanel = broke;

  mud::Ref<game::CarSelectionScript> ref(garage);
  // The not-enough-coins notice is entered ahead of the question, though it is built last, because
  // it can already be up while the question is still closing. Each entry pairs a notice with the
  // action for the back key, and the checked reference makes that action do nothing once the
  // script is gone.
  panels.backClosers.push_back({broke, [ref] { if (auto* g = ref.Get()) g->OK(); }});
  panels.backClosers.push_back({question, [ref] { if (auto* g = ref.Get()) g->NO(); }});
  panels.backClosers.push_back({videos, closeVideos});
}

}  // namespace

// Puts the script on the garage screen, hands it the shared panels and the stage, then builds the
// widgets, each of which registers itself with the script. The screens and loading objects must
// already be in the panels, and the stage must have its sparks object, which is used without a
// check.
void BuildGarage(mud::Scene&, const HomeData& data, const GarageStage& stage, HomePanels& panels) {
  Object* screen = panels.garage;
  auto* garage = screen->AddComponent<game::CarSelectionScript>();
  panels.garageScript = garage;
  garage->mainMenu = panels.mainMenu;
  garage->levelSelection = panels.modes;
  garage->loadingPanel = panels.loading;
  garage->loadingBar = panels.loadingBar;
  garage->loadingPercentageText = panels.loadingPercentageText;
  garage->timeToLoad = kTimeToLoadSeconds;
  for (Object* car : stage.cars) garage->Cars.push_back(car);
  // Cars and prices come from two sources and are tied together just by their position, so the
  // stage must hold the cars in the same order as the data. If the third car on the stage were not
  // the third in the data, it would be offered at another car's price.
  for (const auto& car : data.cars.cars) garage->prices.push_back(car.price);
  garage->carParticles = stage.sparks->GetComponent<mud::view::ParticleEmitter>();

  BuildBrowsing(screen, garage);
  BuildSpecsCard(screen, garage);
  BuildOwnershipCard(screen, garage);
  // Made before the notices because each of them takes it as the place to return the focus to, and
  // so that they are added after it and draw over it.
  Object* next = ui::CreateButton(screen, "NextButton", "SELECT", Placement::At(anchor::Bottom, {0, -50}, {400, 130}, {0.5f, 1}),
                                  ui::ButtonStyle::Success);
  ui::BindOperation(next, *garage, "Next");
  BuildGarageNotices(screen, garage, next, panels);

  auto* focus = screen->AddComponent<FocusOnShow>();
  // SELECT takes the focus when the garage opens, so a keyboard or pad can go on without first
  // moving to a button.
  focus->target = next;
  focus->restoreOnHide = false;
}

}  // namespace scenes::home
